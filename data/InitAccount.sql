CREATE TABLE [dbo].[stm_idx] (
 [TBLNAM] [nvarchar] (50) NULL ,
 [pfx] [varchar] (10) NULL ,
 [DTE] [datetime] NULL ,
 [IDXVAL] [int] NOT NULL DEFAULT (0)
) ON [PRIMARY]
GO
CREATE INDEX [IX_stm_idx_TBLNAM] ON [dbo].[stm_idx]([TBLNAM]) ON [PRIMARY]
GO
CREATE INDEX [IX_stm_idx_pfx] ON [dbo].[stm_idx]([pfx], [DTE]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[STM_USRGROUP] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [GRPNAM] [nvarchar] (50) NOT NULL ,
 [MEMO] [nvarchar] (100) NULL ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_STM_USRGROUP] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[STM_USR] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [USRCOD] [varchar] (50) NOT NULL ,
 [USRNAM] [nvarchar] (50) NOT NULL ,
 [GRPIDX] [int] NULL DEFAULT (0) ,
 [ORGIDX] [int] NULL DEFAULT (0) ,
 [PWD] [varchar] (255) NULL DEFAULT ('') ,
 [SYS] [bit] NOT NULL DEFAULT (0) ,
 [CNL] [bit] NOT NULL DEFAULT (0) ,
 [NAMPIC] [image] NULL ,
 [LOOKPRICE] [bit] NOT NULL DEFAULT (1) ,
 [LOOKOTHERBILL] [bit] NOT NULL DEFAULT (1) ,
 [LOOKDanwei] [bit] NOT NULL DEFAULT (0) ,
 [LOOKGoods] [bit] NOT NULL DEFAULT (0) ,
 [LOOKCangku] [bit] NOT NULL DEFAULT (0) ,
 [LOOKZhanghu] [bit] NOT NULL DEFAULT (0) ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_STM_USR] PRIMARY KEY CLUSTERED ([IDX]) ,
CONSTRAINT [IX_STM_USR_USRCOD] UNIQUE ([USRCOD])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[STM_OPRATORPURVIEW] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [OBJECTIDX] [int] NOT NULL ,
 [OPRATORIDX] [int] NOT NULL ,
 [PURVIEWIDX] [int] NOT NULL DEFAULT (0) ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_STM_OPRATORPURVIEW] PRIMARY KEY CLUSTERED ([IDX]) ,
CONSTRAINT [IX_STM_OPRATORPURVIEW] UNIQUE ([OPRATORIDX], [OBJECTIDX])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[STM_USRSTM] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [UserIDX] [int] NOT NULL ,
 [STMIDX] [int] NOT NULL ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_STM_USRSTM] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[UserCustom] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [OPERID] [int] NOT NULL ,
 [TableFlag] [int] NOT NULL ,
 [TableName] [varchar] (50) NULL ,
 [OperFlag1] [varchar] (50) NULL ,
 [OperName1] [nvarchar] (50) NULL ,
 [OperFlag2] [nvarchar] (50) NULL ,
 [OperName2] [nvarchar] (50) NULL ,
 CONSTRAINT [PK_UserCustom] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[STM_GRIDETYPE] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [TYPECODE] [varchar] (50) NOT NULL ,
 [TYPENAME] [nvarchar] (50) NULL ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_STM_GRIDETYPE] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[STM_GRIDECONFIG] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [TYPEIDX] [int] NOT NULL ,
 [ITEMNAME] [varchar] (50) NULL ,
 [XIANSHINAME] [nvarchar] (100) NULL ,
 [NAMECAPTION] [nvarchar] (100) NULL ,
 [ISVISIBLE] [bit] NOT NULL DEFAULT (1) ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_STM_GRIDECONFIG] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[Report] (
 [ID] [int] IDENTITY (1, 1) NOT NULL ,
 [GroupID] [int] NOT NULL ,
 [ReportName] [nvarchar] (50) NOT NULL ,
 [isDefault] [bit] NOT NULL DEFAULT (0) ,
 [isBasic] [bit] NOT NULL DEFAULT (0) ,
 [MaxRow] [int] NOT NULL DEFAULT (0) ,
 [FillSpace] [bit] NOT NULL DEFAULT (0) ,
 [isDelete] [bit] NOT NULL DEFAULT (0) ,
 [ReportFile] [image] NULL ,
 CONSTRAINT [PK_Report] PRIMARY KEY CLUSTERED ([ID])
) ON [PRIMARY]
GO
CREATE INDEX [IX_Report_Group] ON [dbo].[Report]([GroupID], [ID]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[BEIM_UNIT] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [UNIT] [nvarchar] (50) NOT NULL ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_BEIM_UNIT] PRIMARY KEY CLUSTERED ([IDX]) ,
CONSTRAINT [IX_BEIM_UNIT_UNIT] UNIQUE ([UNIT])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[BEIM_GOODSORT] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [PareantIDX] [int] NOT NULL DEFAULT (0) ,
 [SortCode] [varchar] (20) NOT NULL ,
 [SortName] [nvarchar] (50) NOT NULL ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_BEIM_GOODSORT] PRIMARY KEY CLUSTERED ([IDX]) ,
CONSTRAINT [IX_BEIM_GOODSORT_SortCode] UNIQUE ([SortCode])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[BEIM_TRADEUNITSORT] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [PareantIDX] [int] NOT NULL DEFAULT (0) ,
 [SortCode] [varchar] (20) NOT NULL ,
 [SortName] [nvarchar] (50) NOT NULL ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_BEIM_TRADEUNITSORT] PRIMARY KEY CLUSTERED ([IDX]) ,
CONSTRAINT [IX_BEIM_TRADEUNITSORT_SortCode] UNIQUE ([SortCode])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[AreaSort] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [PareantIDX] [int] NOT NULL DEFAULT (0) ,
 [SortCode] [varchar] (20) NOT NULL ,
 [SortName] [nvarchar] (50) NOT NULL ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_AreaSort] PRIMARY KEY CLUSTERED ([IDX]) ,
CONSTRAINT [IX_AreaSort_SortCode] UNIQUE ([SortCode])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[BEIM_GOODS] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [GOODCODE] [varchar] (30) NOT NULL ,
 [GOODNAME] [nvarchar] (100) NOT NULL ,
 [GOODSPEC] [nvarchar] (100) NULL ,
 [TIAOMA] [varchar] (30) NULL ,
 [PINYINCODE] [varchar] (50) NULL ,
 [SORTIDX] [int] NULL DEFAULT (0) ,
 [STOPUSE] [bit] NOT NULL DEFAULT (0) ,
 [IMAGE] [image] NULL ,
 [ReMark] [nvarchar] (60) NULL ,
 [COSTCHECKIDX] [int] NULL DEFAULT (10002) ,
 [ZIDINGYI1] [nvarchar] (100) NULL ,
 [ZIDINGYI2] [nvarchar] (100) NULL ,
 [ZIDINGYI3] [nvarchar] (100) NULL ,
 [GoodUnit] [nvarchar] (20) NULL ,
 [SortCode] [varchar] (20) NULL ,
 [UnitRate] [decimal] (18, 6) NULL DEFAULT (1) ,
 [isMUnit] [bit] NOT NULL DEFAULT (0) ,
 [LingShouJia] [decimal] (28, 12) NOT NULL DEFAULT (0) ,
 [PiFaJia] [decimal] (28, 12) NOT NULL DEFAULT (0) ,
 [CuXiaoJia] [decimal] (28, 12) NOT NULL DEFAULT (0) ,
 [HuiYuanJia] [decimal] (28, 12) NOT NULL DEFAULT (0) ,
 [CaiGouJia] [decimal] (28, 12) NOT NULL DEFAULT (0) ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_BEIM_GOODS] PRIMARY KEY CLUSTERED ([IDX]) ,
CONSTRAINT [IX_BEIM_GOODS_GOODCODE] UNIQUE ([GOODCODE])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[BEIM_GOODSUB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [MAINTABLEIDX] [int] NOT NULL ,
 [UNITIDX] [int] NOT NULL ,
 [BASICUNIT] [bit] NOT NULL DEFAULT (0) ,
 [UNITRATE] [decimal] (18, 6) NOT NULL DEFAULT (1) ,
 CONSTRAINT [PK_BEIM_GOODSUB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_STM] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [STMCOD] [varchar] (50) NULL ,
 [STMNAM] [nvarchar] (50) NOT NULL ,
 [isstop] [bit] NOT NULL DEFAULT (0) ,
 [SPLSHT] [varchar] (50) NULL ,
 [FVESHT] [varchar] (50) NULL ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_DEIM_STM] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[BEIM_STOINFOR] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [GOODSIDX] [int] NOT NULL ,
 [STMIDX] [int] NOT NULL ,
 [STOUP] [decimal] (18, 6) NOT NULL DEFAULT (0) ,
 [STODOWN] [decimal] (18, 6) NOT NULL DEFAULT (0) ,
 [USEDNUM] [decimal] (18, 6) NOT NULL DEFAULT (0) ,
 [FACTNUM] [decimal] (18, 6) NOT NULL DEFAULT (0) ,
 [COSTPRICE] [decimal] (18, 12) NOT NULL DEFAULT (0) ,
 [STORAGENUMBER] [decimal] (18, 6) NOT NULL DEFAULT (0) ,
 [AMOUNT] [decimal] (18, 2) NULL ,
 CONSTRAINT [PK_BEIM_STOINFOR] PRIMARY KEY CLUSTERED ([IDX]) ,
CONSTRAINT [IX_BEIM_STOINFOR] UNIQUE ([GOODSIDX], [STMIDX])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[BEIM_TRADEUNIT] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [UNITNAME] [nvarchar] (100) NOT NULL ,
 [UNITCODE] [varchar] (30) NOT NULL ,
 [SPELLCODE] [varchar] (50) NULL ,
 [AREAIDX] [int] NULL DEFAULT (0) ,
 [LINKMAN] [nvarchar] (20) NULL ,
 [SORTIDX] [int] NULL DEFAULT (0) ,
 [TELEPHONE] [varchar] (30) NULL ,
 [HANDSET] [varchar] (30) NULL ,
 [FAX] [varchar] (30) NULL ,
 [ADRRESS] [nvarchar] (200) NULL ,
 [RECEIVE] [float] NULL DEFAULT (0) ,
 [TRANSITTYPEIDX] [int] NULL ,
 [DEAL] [float] NULL DEFAULT (0) ,
 [OPENBANK] [nvarchar] (30) NULL ,
 [OPENACCOUNT] [varchar] (30) NULL ,
 [SHORTNAME] [nvarchar] (20) NULL ,
 [RETEPAYINGID] [varchar] (30) NULL ,
 [ALLNAME] [nvarchar] (200) NULL ,
 [FOLLWDEPART] [nvarchar] (20) NULL ,
 [EFFICIALPSN] [nvarchar] (20) NULL ,
 [PASSCODE] [varchar] (20) NULL ,
 [DILIVERADDRESS] [nvarchar] (200) NULL ,
 [MEMBERCODE] [nvarchar] (200) NULL ,
 [UNITRADE] [int] NULL ,
 [TRADETYPE] [nvarchar] (20) NULL ,
 [STANDBYTELE] [varchar] (50) NULL ,
 [CREDITDAY] [float] NULL ,
 [CREDITBALANCE] [float] NULL ,
 [NETADDRESS] [varchar] (50) NULL ,
 [PREPAYMENT] [float] NULL ,
 [COMEGOBALANCE] [float] NULL ,
 [OFFSETDEPART] [nvarchar] (30) NULL ,
 [EMAIL] [varchar] (100) NULL ,
 [REMARK] [nvarchar] (200) NULL ,
 [DEFINVOICEYTPEIDX] [int] NULL ,
 [DEFSTRIKEWAYIDX] [int] NULL ,
 [ISPROVIDER] [bit] NULL DEFAULT (0) ,
 [STOPUSE] [bit] NOT NULL DEFAULT (0) ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_BEIM_TRADEUNIT] PRIMARY KEY CLUSTERED ([IDX]) ,
CONSTRAINT [IX_BEIM_TRADEUNIT_UnitCode] UNIQUE ([UNITCODE])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_BALANCEMODE] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [BALANCEMODE] [nvarchar] (50) NULL ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_DEIM_BALANCEMODE] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[BEIM_DEPARTMENT] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [DepartmentCode] [varchar] (30) NULL ,
 [DepartmentName] [nvarchar] (30) NOT NULL ,
 [SPLSHT] [varchar] (50) NULL ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_BEIM_DEPARTMENT] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[BEIM_EMPLOYEE] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [EMPLOYEENAME] [nvarchar] (50) NOT NULL ,
 [EMPLOYEENUMBER] [varchar] (30) NOT NULL ,
 [EMOLOYEESEX] [nvarchar] (10) NULL ,
 [DEPARTMENTIDX] [int] NULL DEFAULT (0) ,
 [PERSONSORTIDX] [int] NULL DEFAULT (0) ,
 [PSNBIRTHDAY] [datetime] NULL ,
 [PINYINCODE] [varchar] (50) NULL ,
 [TELEPHONE] [varchar] (50) NULL ,
 [MOBILE] [varchar] (50) NULL ,
 [EMAIL] [varchar] (100) NULL ,
 [HOMEADDRESS] [nvarchar] (500) NULL ,
 [CONTACTADDRESS] [nvarchar] (500) NULL ,
 [CARDCODE] [varchar] (50) NULL ,
 [SCHOOLSTORY] [nvarchar] (20) NULL ,
 [MARRIAGE] [nvarchar] (10) NULL ,
 [AGE] [nvarchar] (10) NULL ,
 [WORKDATE] [datetime] NULL ,
 [TRYOUTDATE] [datetime] NULL ,
 [TRYOUTPAY] [decimal] (18, 2) NULL ,
 [INDUEDATE] [datetime] NULL ,
 [INDUEPAY] [decimal] (18, 2) NULL ,
 [INDUEPAYSTANDARD] [nvarchar] (500) NULL ,
 [REMARK] [nvarchar] (500) NULL ,
 [isstop] [bit] NOT NULL DEFAULT (0) ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_BEIM_EMPLOYEE] PRIMARY KEY CLUSTERED ([IDX]) ,
CONSTRAINT [IX_BEIM_EMPLOYEE_NUMBER] UNIQUE ([EMPLOYEENUMBER])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[BEIM_EMPLOYEESORT] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [EmployeeSortCode] [varchar] (20) NOT NULL ,
 [EmployeeSortName] [nvarchar] (50) NULL ,
 [LEVLE] [int] NULL DEFAULT (1) ,
 [PAREANTIDX] [int] NULL DEFAULT (0) ,
 [SPLSHT] [varchar] (50) NULL ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_BEIM_EMPLOYEESORT] PRIMARY KEY CLUSTERED ([IDX]) ,
CONSTRAINT [IX_BEIM_EMPLOYEESORT_Code] UNIQUE ([EmployeeSortCode])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[BEIM_TRADEUNITBEN] (
 [idx] [int] IDENTITY (1, 1) NOT NULL ,
 [unitname] [nvarchar] (50) NULL ,
 [dianhua] [nvarchar] (50) NULL ,
 [dizhi] [nvarchar] (100) NULL ,
 [remark] [nvarchar] (100) NULL ,
 CONSTRAINT [PK_BEIM_TRADEUNITBEN] PRIMARY KEY CLUSTERED ([idx])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[STM_USRPRICE] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [USERIDX] [int] NOT NULL ,
 [STOCKORDERPRICE] [bit] NOT NULL DEFAULT (0) ,
 [STOCKPRICE] [bit] NOT NULL DEFAULT (0) ,
 [STOCKRECEDEPRICE] [bit] NOT NULL DEFAULT (0) ,
 [SALEORDERPRICE] [bit] NOT NULL DEFAULT (0) ,
 [SALEPRICE] [bit] NOT NULL DEFAULT (0) ,
 [SALERECEDEPRICE] [bit] NOT NULL DEFAULT (0) ,
 [DRAWPRICE] [bit] NOT NULL DEFAULT (0) ,
 [RESTUFFPRICE] [bit] NOT NULL DEFAULT (0) ,
 [BSCINPRICE] [bit] NOT NULL DEFAULT (0) ,
 [BSCOUTPRICE] [bit] NOT NULL DEFAULT (0) ,
 [PRODUCTINPRICE] [bit] NOT NULL DEFAULT (0) ,
 [PANDIANPRICE] [bit] NOT NULL DEFAULT (0) ,
 [DIAOBOPRICE] [bit] NOT NULL DEFAULT (0) ,
 [ZUZHUANGPRICE] [bit] NOT NULL DEFAULT (0) ,
 [CHAIXIEPRICE] [bit] NOT NULL DEFAULT (0) ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_STM_USRPRICE] PRIMARY KEY CLUSTERED ([IDX]) ,
CONSTRAINT [IX_STM_USRPRICE_USERIDX] UNIQUE ([USERIDX])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_SALEBILLMTB] (
 [HAVECHARGE] [bit] NULL DEFAULT (0) ,
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [BILLNUMBER] [nvarchar] (50) NULL ,
 [BILLDATE] [datetime] NULL ,
 [BILLTYPEIDX] [int] NULL ,
 [DepartID] [int] NULL ,
 [OperID] [int] NULL ,
 [REMARK] [nvarchar] (300) NULL ,
 [NUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 [AUDIT] [bit] NOT NULL DEFAULT (0) ,
 [ISCANCLE] [bit] NOT NULL DEFAULT (0) ,
 [ishongchong] [int] NULL ,
 [hcidx] [int] NULL ,
 [memo] [nvarchar] (50) NULL ,
 [BillManID] [int] NULL ,
 [BillMan] [nvarchar] (50) NULL ,
 [AuditManID] [int] NULL ,
 [AuditMan] [nvarchar] (50) NULL ,
 [AuditDate] [datetime] NULL ,
 [TRADEUNITIDX] [int] NULL ,
 [STMIDX] [int] NULL ,
 [SUMMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [INVOICETYPEIDX] [int] NULL ,
 [INVOICECODE] [nvarchar] (30) NULL ,
 [THISTIMMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [BALANCEMODEIDX] [int] NULL ,
 [GATHERINGPAYACCIDX] [int] NULL ,
 [CHECKCODE] [nvarchar] (30) NULL ,
 [TRANSPORTMODEIDX] [int] NULL ,
 [BILLAGIO] [decimal] (18, 6) NULL DEFAULT (0) ,
 [HAVEPAYSUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 [PROVIDERARREARAGE] [decimal] (18, 6) NULL DEFAULT (0) ,
 [PROMPT] [datetime] NULL ,
 [PAYMENTDATE] [datetime] NULL ,
 [DELIGOODSPLACE] [nvarchar] (200) NULL ,
 [VOUCHERCODE] [nvarchar] (100) NULL ,
 [LINKMAN] [nvarchar] (20) NULL ,
 [CONTELNUMBER] [nvarchar] (50) NULL ,
 [FAXNUMBER] [nvarchar] (50) NULL ,
 [BARGAINCODE] [nvarchar] (100) NULL ,
 [baozhuangfangshi] [nvarchar] (300) NULL ,
 [tuoyungongsidianhua] [nvarchar] (300) NULL ,
 [fahuofangshi] [nvarchar] (300) NULL ,
 [yundanhao] [nvarchar] (300) NULL ,
 [jiagetype] [nvarchar] (30) NULL ,
 [SUNMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [AFDISCNTMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [FAVOURMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [SHOULDPAYSUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 [RECEVEMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [RECEMONEYDATE] [datetime] NULL ,
 [COSTPRICE] [decimal] (28, 12) NULL DEFAULT (0) ,
 [SELLPRICE] [decimal] (28, 12) NULL DEFAULT (0) ,
 [GROSSPROFIT] [decimal] (18, 6) NULL DEFAULT (0) ,
 [GROSSPROFITRATE] [decimal] (18, 6) NULL DEFAULT (0) ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_DEIM_SALEBILLMTB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_SALEBILLMTB_TYPE] ON [dbo].[DEIM_SALEBILLMTB]([BILLTYPEIDX], [IDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_SALEBILLSUB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [MAINTABLEIDX] [int] NOT NULL ,
 [SNO] [int] NULL ,
 [GoodID] [int] NULL ,
 [GoodCode] [nvarchar] (50) NULL ,
 [GoodName] [nvarchar] (100) NULL ,
 [GoodSpec] [nvarchar] (100) NULL ,
 [TiaoMa] [nvarchar] (50) NULL ,
 [GoodUnit] [nvarchar] (20) NULL ,
 [isMUnit] [bit] NOT NULL DEFAULT (0) ,
 [unitrate] [decimal] (18, 6) NULL DEFAULT (0) ,
 [numbill] [decimal] (18, 6) NULL DEFAULT (0) ,
 [NUMBER] [decimal] (18, 6) NULL DEFAULT (0) ,
 [beunitpricebill] [decimal] (28, 12) NULL DEFAULT (0) ,
 [AGIO] [decimal] (18, 6) NULL DEFAULT (0) ,
 [UNITPRICEBILL] [decimal] (28, 12) NULL DEFAULT (0) ,
 [UNITPRICE] [decimal] (28, 12) NULL DEFAULT (0) ,
 [MORELESSNUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 [LEAVENUMbill] [decimal] (18, 6) NULL DEFAULT (0) ,
 [CostID] [int] NULL ,
 [BatchID] [int] NULL ,
 [Batch] [nvarchar] (50) NULL ,
 [ZiDingYi1] [nvarchar] (100) NULL ,
 [ZiDingYi2] [nvarchar] (100) NULL ,
 [ZiDingYi3] [nvarchar] (100) NULL ,
 [REMARK] [nvarchar] (300) NULL ,
 [AFDISCOUNTMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [AFAGIOPRICE] [decimal] (28, 12) NULL DEFAULT (0) ,
 [QuoteSubID] [int] NULL ,
 [ADDUCTIONBILLCODE] [nvarchar] (100) NULL ,
 CONSTRAINT [PK_DEIM_SALEBILLSUB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_SALEBILLSUB_MAIN] ON [dbo].[DEIM_SALEBILLSUB]([MAINTABLEIDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_SALEORDERMTB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [BILLNUMBER] [nvarchar] (50) NULL ,
 [BILLDATE] [datetime] NULL ,
 [BILLTYPEIDX] [int] NULL ,
 [DepartID] [int] NULL ,
 [OperID] [int] NULL ,
 [REMARK] [nvarchar] (300) NULL ,
 [NUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 [AUDIT] [bit] NOT NULL DEFAULT (0) ,
 [ISCANCLE] [bit] NOT NULL DEFAULT (0) ,
 [ishongchong] [int] NULL ,
 [hcidx] [int] NULL ,
 [memo] [nvarchar] (50) NULL ,
 [BillManID] [int] NULL ,
 [BillMan] [nvarchar] (50) NULL ,
 [AuditManID] [int] NULL ,
 [AuditMan] [nvarchar] (50) NULL ,
 [AuditDate] [datetime] NULL ,
 [TRADEUNITIDX] [int] NULL ,
 [SUMMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [INVOICETYPEIDX] [int] NULL ,
 [BALANCETYPEIDX] [int] NULL ,
 [BALANCEACTIDX] [int] NULL ,
 [PAYOUTDATE] [datetime] NULL ,
 [jiaohuodate] [datetime] NULL ,
 [CONSIGNMENTTIME] [datetime] NULL ,
 [CONSIGNMENTPLACE] [nvarchar] (50) NULL ,
 [TRANSITTYPEIDX] [int] NULL ,
 [BARGAINCODE] [nvarchar] (50) NULL ,
 [fukuanfangshi] [nvarchar] (300) NULL ,
 [jiaohuofangshi] [nvarchar] (300) NULL ,
 [zhiliangyaoqiu] [nvarchar] (300) NULL ,
 [qitashiyi] [nvarchar] (300) NULL ,
 [LINKMAN] [nvarchar] (20) NULL ,
 [CONTACTTELNUMBER] [decimal] (18, 6) NULL DEFAULT (0) ,
 [FAX] [nvarchar] (100) NULL ,
 [ISSTOP] [bit] NOT NULL DEFAULT (0) ,
 [ARRAGEMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [NOWPAYMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [BILLDISCOUNT] [decimal] (18, 6) NULL DEFAULT (0) ,
 [SUMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [SELLPRICE] [decimal] (28, 12) NULL DEFAULT (0) ,
 [COSTPRICE] [decimal] (28, 12) NULL DEFAULT (0) ,
 [GROSSPROFIT] [decimal] (18, 6) NULL DEFAULT (0) ,
 [GROSSPROFITRATE] [decimal] (18, 6) NULL DEFAULT (0) ,
 [FAVOURMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_DEIM_SALEORDERMTB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_SALEORDERMTB_TYPE] ON [dbo].[DEIM_SALEORDERMTB]([BILLTYPEIDX], [IDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_SALEORDERSUB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [MAINTABLEIDX] [int] NOT NULL ,
 [SNO] [int] NULL ,
 [GoodID] [int] NULL ,
 [GoodCode] [nvarchar] (50) NULL ,
 [GoodName] [nvarchar] (100) NULL ,
 [GoodSpec] [nvarchar] (100) NULL ,
 [TiaoMa] [nvarchar] (50) NULL ,
 [GoodUnit] [nvarchar] (20) NULL ,
 [isMUnit] [bit] NOT NULL DEFAULT (0) ,
 [unitrate] [decimal] (18, 6) NULL DEFAULT (0) ,
 [numbill] [decimal] (18, 6) NULL DEFAULT (0) ,
 [NUMBER] [decimal] (18, 6) NULL DEFAULT (0) ,
 [beunitpricebill] [decimal] (28, 12) NULL DEFAULT (0) ,
 [AGIO] [decimal] (18, 6) NULL DEFAULT (0) ,
 [UNITPRICEBILL] [decimal] (28, 12) NULL DEFAULT (0) ,
 [UNITPRICE] [decimal] (28, 12) NULL DEFAULT (0) ,
 [MORELESSNUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 [LEAVENUMbill] [decimal] (18, 6) NULL DEFAULT (0) ,
 [CostID] [int] NULL ,
 [BatchID] [int] NULL ,
 [Batch] [nvarchar] (50) NULL ,
 [ZiDingYi1] [nvarchar] (100) NULL ,
 [ZiDingYi2] [nvarchar] (100) NULL ,
 [ZiDingYi3] [nvarchar] (100) NULL ,
 [REMARK] [nvarchar] (300) NULL ,
 [BEDISCOUNTMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [AFAGIOMOMEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [LEAVENUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 CONSTRAINT [PK_DEIM_SALEORDERSUB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_SALEORDERSUB_MAIN] ON [dbo].[DEIM_SALEORDERSUB]([MAINTABLEIDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_STOCKORDERMTB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [BILLNUMBER] [nvarchar] (50) NULL ,
 [BILLDATE] [datetime] NULL ,
 [BILLTYPEIDX] [int] NULL ,
 [DepartID] [int] NULL ,
 [OperID] [int] NULL ,
 [REMARK] [nvarchar] (300) NULL ,
 [NUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 [AUDIT] [bit] NOT NULL DEFAULT (0) ,
 [ISCANCLE] [bit] NOT NULL DEFAULT (0) ,
 [ishongchong] [int] NULL ,
 [hcidx] [int] NULL ,
 [memo] [nvarchar] (50) NULL ,
 [BillManID] [int] NULL ,
 [BillMan] [nvarchar] (50) NULL ,
 [AuditManID] [int] NULL ,
 [AuditMan] [nvarchar] (50) NULL ,
 [AuditDate] [datetime] NULL ,
 [PRIVIDERIDX] [int] NULL ,
 [SUMMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [ARRICETIME] [datetime] NULL ,
 [BALANCETYPEIDX] [int] NULL ,
 [TRANSITTYPEIDX] [int] NULL ,
 [BARGAINCODE] [nvarchar] (50) NULL ,
 [fukuanfangshi] [nvarchar] (50) NULL ,
 [jiaohuofangshi] [nvarchar] (50) NULL ,
 [zhiliangyaoqiu] [nvarchar] (50) NULL ,
 [INSTITUTION] [nvarchar] (50) NULL ,
 [AFAGIOMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [IsStop] [bit] NOT NULL DEFAULT (0) ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_DEIM_STOCKORDERMTB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_STOCKORDERMTB_TYPE] ON [dbo].[DEIM_STOCKORDERMTB]([BILLTYPEIDX], [IDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_STOCKORDERSUB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [MAINTABLEIDX] [int] NOT NULL ,
 [SNO] [int] NULL ,
 [GoodID] [int] NULL ,
 [GoodCode] [nvarchar] (50) NULL ,
 [GoodName] [nvarchar] (100) NULL ,
 [GoodSpec] [nvarchar] (100) NULL ,
 [TiaoMa] [nvarchar] (50) NULL ,
 [GoodUnit] [nvarchar] (20) NULL ,
 [isMUnit] [bit] NOT NULL DEFAULT (0) ,
 [unitrate] [decimal] (18, 6) NULL DEFAULT (0) ,
 [numbill] [decimal] (18, 6) NULL DEFAULT (0) ,
 [NUMBER] [decimal] (18, 6) NULL DEFAULT (0) ,
 [beunitpricebill] [decimal] (28, 12) NULL DEFAULT (0) ,
 [AGIO] [decimal] (18, 6) NULL DEFAULT (0) ,
 [UNITPRICEBILL] [decimal] (28, 12) NULL DEFAULT (0) ,
 [UNITPRICE] [decimal] (28, 12) NULL DEFAULT (0) ,
 [MORELESSNUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 [LEAVENUMbill] [decimal] (18, 6) NULL DEFAULT (0) ,
 [CostID] [int] NULL ,
 [BatchID] [int] NULL ,
 [Batch] [nvarchar] (50) NULL ,
 [ZiDingYi1] [nvarchar] (100) NULL ,
 [ZiDingYi2] [nvarchar] (100) NULL ,
 [ZiDingYi3] [nvarchar] (100) NULL ,
 [REMARK] [nvarchar] (300) NULL ,
 [SERIALNUMBER] [int] NULL ,
 [BEAGIOMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [SUMMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [LEAVENUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 [SaleSubID] [int] NULL ,
 [QUOTEBILLNUM] [nvarchar] (50) NULL ,
 CONSTRAINT [PK_DEIM_STOCKORDERSUB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_STOCKORDERSUB_MAIN] ON [dbo].[DEIM_STOCKORDERSUB]([MAINTABLEIDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_STOCKMTB] (
 [HAVECHARGE] [bit] NULL DEFAULT (0) ,
 [RECEVEMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [BILLNUMBER] [nvarchar] (50) NULL ,
 [BILLDATE] [datetime] NULL ,
 [BILLTYPEIDX] [int] NULL ,
 [DepartID] [int] NULL ,
 [OperID] [int] NULL ,
 [REMARK] [nvarchar] (300) NULL ,
 [NUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 [AUDIT] [bit] NOT NULL DEFAULT (0) ,
 [ISCANCLE] [bit] NOT NULL DEFAULT (0) ,
 [ishongchong] [int] NULL ,
 [hcidx] [int] NULL ,
 [memo] [nvarchar] (50) NULL ,
 [BillManID] [int] NULL ,
 [BillMan] [nvarchar] (50) NULL ,
 [AuditManID] [int] NULL ,
 [AuditMan] [nvarchar] (50) NULL ,
 [AuditDate] [datetime] NULL ,
 [PROVIDERIDX] [int] NULL ,
 [STORAGEIDX] [int] NULL ,
 [SUMMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [INVOICEIDX] [int] NULL ,
 [INVOICENUMBER] [nvarchar] (50) NULL ,
 [BALANCEACCOUNTIDX] [int] NULL ,
 [BALANCETYPEIDX] [int] NULL ,
 [BARGAINCODE] [nvarchar] (50) NULL ,
 [PAYMENTDATE] [datetime] NULL ,
 [PROMPT] [datetime] NULL ,
 [MAKEINVOICE] [bit] NOT NULL DEFAULT (0) ,
 [SHOULDPAYSUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 [HAVEPAYSUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 [PROVIDERARREARAGE] [decimal] (18, 6) NULL DEFAULT (0) ,
 [CHECKNUMBER] [nvarchar] (50) NULL ,
 [DELIVERADDRESS] [nvarchar] (50) NULL ,
 [VOUCHERCODE] [nvarchar] (50) NULL ,
 [LINKMAN] [nvarchar] (50) NULL ,
 [CONTACTTELNUMBER] [nvarchar] (50) NULL ,
 [FAX] [nvarchar] (50) NULL ,
 [TRANSTROTMODEIDX] [int] NULL ,
 [BILLAGIO] [int] NULL ,
 [AFDISCOUNTMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [FAVOURMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_DEIM_STOCKMTB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_STOCKMTB_TYPE] ON [dbo].[DEIM_STOCKMTB]([BILLTYPEIDX], [IDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_STOCKSUB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [MAINTABLEIDX] [int] NOT NULL ,
 [SNO] [int] NULL ,
 [GoodID] [int] NULL ,
 [GoodCode] [nvarchar] (50) NULL ,
 [GoodName] [nvarchar] (100) NULL ,
 [GoodSpec] [nvarchar] (100) NULL ,
 [TiaoMa] [nvarchar] (50) NULL ,
 [GoodUnit] [nvarchar] (20) NULL ,
 [isMUnit] [bit] NOT NULL DEFAULT (0) ,
 [unitrate] [decimal] (18, 6) NULL DEFAULT (0) ,
 [numbill] [decimal] (18, 6) NULL DEFAULT (0) ,
 [NUMBER] [decimal] (18, 6) NULL DEFAULT (0) ,
 [beunitpricebill] [decimal] (28, 12) NULL DEFAULT (0) ,
 [AGIO] [decimal] (18, 6) NULL DEFAULT (0) ,
 [UNITPRICEBILL] [decimal] (28, 12) NULL DEFAULT (0) ,
 [UNITPRICE] [decimal] (28, 12) NULL DEFAULT (0) ,
 [MORELESSNUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 [LEAVENUMbill] [decimal] (18, 6) NULL DEFAULT (0) ,
 [CostID] [int] NULL ,
 [BatchID] [int] NULL ,
 [Batch] [nvarchar] (50) NULL ,
 [ZiDingYi1] [nvarchar] (100) NULL ,
 [ZiDingYi2] [nvarchar] (100) NULL ,
 [ZiDingYi3] [nvarchar] (100) NULL ,
 [REMARK] [nvarchar] (300) NULL ,
 [CalMoney] [decimal] (18, 6) NULL DEFAULT (0) ,
 [AFDISCOUTPRICE] [decimal] (28, 12) NULL DEFAULT (0) ,
 [QuoteSubID] [int] NULL ,
 [QUOTEBILLNUM] [nvarchar] (50) NULL ,
 [QuoteBillType] [int] NULL ,
 CONSTRAINT [PK_DEIM_STOCKSUB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_STOCKSUB_MAIN] ON [dbo].[DEIM_STOCKSUB]([MAINTABLEIDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_RESTOCKMTB] (
 [HAVECHARGE] [bit] NULL DEFAULT (0) ,
 [RECEVEMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [BILLNUMBER] [nvarchar] (50) NULL ,
 [BILLDATE] [datetime] NULL ,
 [BILLTYPEIDX] [int] NULL ,
 [DepartID] [int] NULL ,
 [OperID] [int] NULL ,
 [REMARK] [nvarchar] (300) NULL ,
 [NUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 [AUDIT] [bit] NOT NULL DEFAULT (0) ,
 [ISCANCLE] [bit] NOT NULL DEFAULT (0) ,
 [ishongchong] [int] NULL ,
 [hcidx] [int] NULL ,
 [memo] [nvarchar] (50) NULL ,
 [BillManID] [int] NULL ,
 [BillMan] [nvarchar] (50) NULL ,
 [AuditManID] [int] NULL ,
 [AuditMan] [nvarchar] (50) NULL ,
 [AuditDate] [datetime] NULL ,
 [PROVIDERIDX] [int] NULL ,
 [STORAGEIDX] [int] NULL ,
 [SUMMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [INVOICEIDX] [int] NULL ,
 [BARGAINCODE] [nvarchar] (50) NULL ,
 [PAYMENTDATE] [datetime] NULL ,
 [SUMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [AFTERDISCMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [FAVOURMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [INVOICENUMBER] [nvarchar] (50) NULL ,
 [CONTACTTELNUMBER] [nvarchar] (50) NULL ,
 [FAX] [nvarchar] (50) NULL ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_DEIM_RESTOCKMTB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_RESTOCKMTB_TYPE] ON [dbo].[DEIM_RESTOCKMTB]([BILLTYPEIDX], [IDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_RESTOCKSUB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [MAINTABLEIDX] [int] NOT NULL ,
 [SNO] [int] NULL ,
 [GoodID] [int] NULL ,
 [GoodCode] [nvarchar] (50) NULL ,
 [GoodName] [nvarchar] (100) NULL ,
 [GoodSpec] [nvarchar] (100) NULL ,
 [TiaoMa] [nvarchar] (50) NULL ,
 [GoodUnit] [nvarchar] (20) NULL ,
 [isMUnit] [bit] NOT NULL DEFAULT (0) ,
 [unitrate] [decimal] (18, 6) NULL DEFAULT (0) ,
 [numbill] [decimal] (18, 6) NULL DEFAULT (0) ,
 [NUMBER] [decimal] (18, 6) NULL DEFAULT (0) ,
 [beunitpricebill] [decimal] (28, 12) NULL DEFAULT (0) ,
 [AGIO] [decimal] (18, 6) NULL DEFAULT (0) ,
 [UNITPRICEBILL] [decimal] (28, 12) NULL DEFAULT (0) ,
 [UNITPRICE] [decimal] (28, 12) NULL DEFAULT (0) ,
 [MORELESSNUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 [LEAVENUMbill] [decimal] (18, 6) NULL DEFAULT (0) ,
 [CostID] [int] NULL ,
 [BatchID] [int] NULL ,
 [Batch] [nvarchar] (50) NULL ,
 [ZiDingYi1] [nvarchar] (100) NULL ,
 [ZiDingYi2] [nvarchar] (100) NULL ,
 [ZiDingYi3] [nvarchar] (100) NULL ,
 [REMARK] [nvarchar] (300) NULL ,
 [BEAGIOMOMEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [AFAGIOMOMEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [STOCKSUBIDX] [int] NULL ,
 [STOCKBILLNUMBER] [nvarchar] (50) NULL ,
 CONSTRAINT [PK_DEIM_RESTOCKSUB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_RESTOCKSUB_MAIN] ON [dbo].[DEIM_RESTOCKSUB]([MAINTABLEIDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_SALERECEDEMTB] (
 [HAVECHARGE] [bit] NULL DEFAULT (0) ,
 [RECEVEMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [BILLNUMBER] [nvarchar] (50) NULL ,
 [BILLDATE] [datetime] NULL ,
 [BILLTYPEIDX] [int] NULL ,
 [DepartID] [int] NULL ,
 [OperID] [int] NULL ,
 [REMARK] [nvarchar] (300) NULL ,
 [NUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 [AUDIT] [bit] NOT NULL DEFAULT (0) ,
 [ISCANCLE] [bit] NOT NULL DEFAULT (0) ,
 [ishongchong] [int] NULL ,
 [hcidx] [int] NULL ,
 [memo] [nvarchar] (50) NULL ,
 [BillManID] [int] NULL ,
 [BillMan] [nvarchar] (50) NULL ,
 [AuditManID] [int] NULL ,
 [AuditMan] [nvarchar] (50) NULL ,
 [AuditDate] [datetime] NULL ,
 [TRADEUNITIDX] [int] NULL ,
 [STMIDX] [int] NULL ,
 [SUMMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [INVOICEIDX] [int] NULL ,
 [CHECKNUMBER] [nvarchar] (50) NULL ,
 [GATHERINGTERM] [datetime] NULL ,
 [BANLANCEACCOUNTIDX] [int] NULL ,
 [BARGAINCODE] [nvarchar] (50) NULL ,
 [SUMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [AFDISCOUNTMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [FAVOURMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [INVOICENUMBER] [nvarchar] (30) NULL ,
 [DELIVERADDRESS] [nvarchar] (100) NULL ,
 [BALANCECODE] [nvarchar] (30) NULL ,
 [CONTACTTELNUMBER] [nvarchar] (30) NULL ,
 [FAX] [nvarchar] (30) NULL ,
 [ORIGINBILLNUMBER] [nvarchar] (50) NULL ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_DEIM_SALERECEDEMTB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_SALERECEDEMTB_TYPE] ON [dbo].[DEIM_SALERECEDEMTB]([BILLTYPEIDX], [IDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_SALERECEDESUB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [MAINTABLEIDX] [int] NOT NULL ,
 [SNO] [int] NULL ,
 [GoodID] [int] NULL ,
 [GoodCode] [nvarchar] (50) NULL ,
 [GoodName] [nvarchar] (100) NULL ,
 [GoodSpec] [nvarchar] (100) NULL ,
 [TiaoMa] [nvarchar] (50) NULL ,
 [GoodUnit] [nvarchar] (20) NULL ,
 [isMUnit] [bit] NOT NULL DEFAULT (0) ,
 [unitrate] [decimal] (18, 6) NULL DEFAULT (0) ,
 [numbill] [decimal] (18, 6) NULL DEFAULT (0) ,
 [NUMBER] [decimal] (18, 6) NULL DEFAULT (0) ,
 [beunitpricebill] [decimal] (28, 12) NULL DEFAULT (0) ,
 [AGIO] [decimal] (18, 6) NULL DEFAULT (0) ,
 [UNITPRICEBILL] [decimal] (28, 12) NULL DEFAULT (0) ,
 [UNITPRICE] [decimal] (28, 12) NULL DEFAULT (0) ,
 [MORELESSNUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 [LEAVENUMbill] [decimal] (18, 6) NULL DEFAULT (0) ,
 [CostID] [int] NULL ,
 [BatchID] [int] NULL ,
 [Batch] [nvarchar] (50) NULL ,
 [ZiDingYi1] [nvarchar] (100) NULL ,
 [ZiDingYi2] [nvarchar] (100) NULL ,
 [ZiDingYi3] [nvarchar] (100) NULL ,
 [REMARK] [nvarchar] (300) NULL ,
 [SUMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [AFDISCOUNTMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [SALESUBIDX] [int] NULL ,
 [SALEBILLNUMBER] [nvarchar] (50) NULL ,
 CONSTRAINT [PK_DEIM_SALERECEDESUB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_SALERECEDESUB_MAIN] ON [dbo].[DEIM_SALERECEDESUB]([MAINTABLEIDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_DRAWSTUFFMTB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [BILLNUMBER] [nvarchar] (50) NULL ,
 [BILLDATE] [datetime] NULL ,
 [BILLTYPEIDX] [int] NULL ,
 [DepartID] [int] NULL ,
 [OperID] [int] NULL ,
 [REMARK] [nvarchar] (300) NULL ,
 [NUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 [AUDIT] [bit] NOT NULL DEFAULT (0) ,
 [ISCANCLE] [bit] NOT NULL DEFAULT (0) ,
 [ishongchong] [int] NULL ,
 [hcidx] [int] NULL ,
 [memo] [nvarchar] (50) NULL ,
 [BillManID] [int] NULL ,
 [BillMan] [nvarchar] (50) NULL ,
 [AuditManID] [int] NULL ,
 [AuditMan] [nvarchar] (50) NULL ,
 [AuditDate] [datetime] NULL ,
 [WORKSHOPIDX] [int] NULL ,
 [STORAGEIDX] [int] NULL ,
 [SUMMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [MYBILLNUMBER] [nvarchar] (50) NULL ,
 [INOUTYPEIDX] [int] NULL ,
 [VOUCHERNO] [nvarchar] (50) NULL ,
 [ORGANIDX] [int] NULL ,
 [ALLMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_DEIM_DRAWSTUFFMTB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_DRAWSTUFFMTB_TYPE] ON [dbo].[DEIM_DRAWSTUFFMTB]([BILLTYPEIDX], [IDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_DRAWSTUFFSUB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [MAINTABLEIDX] [int] NOT NULL ,
 [SNO] [int] NULL ,
 [GoodID] [int] NULL ,
 [GoodCode] [nvarchar] (50) NULL ,
 [GoodName] [nvarchar] (100) NULL ,
 [GoodSpec] [nvarchar] (100) NULL ,
 [TiaoMa] [nvarchar] (50) NULL ,
 [GoodUnit] [nvarchar] (20) NULL ,
 [isMUnit] [bit] NOT NULL DEFAULT (0) ,
 [unitrate] [decimal] (18, 6) NULL DEFAULT (0) ,
 [numbill] [decimal] (18, 6) NULL DEFAULT (0) ,
 [NUMBER] [decimal] (18, 6) NULL DEFAULT (0) ,
 [beunitpricebill] [decimal] (28, 12) NULL DEFAULT (0) ,
 [AGIO] [decimal] (18, 6) NULL DEFAULT (0) ,
 [UNITPRICEBILL] [decimal] (28, 12) NULL DEFAULT (0) ,
 [UNITPRICE] [decimal] (28, 12) NULL DEFAULT (0) ,
 [MORELESSNUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 [LEAVENUMbill] [decimal] (18, 6) NULL DEFAULT (0) ,
 [CostID] [int] NULL ,
 [BatchID] [int] NULL ,
 [Batch] [nvarchar] (50) NULL ,
 [ZiDingYi1] [nvarchar] (100) NULL ,
 [ZiDingYi2] [nvarchar] (100) NULL ,
 [ZiDingYi3] [nvarchar] (100) NULL ,
 [REMARK] [nvarchar] (300) NULL ,
 [SUMMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [BILLNUMBER] [nvarchar] (50) NULL ,
 CONSTRAINT [PK_DEIM_DRAWSTUFFSUB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_DRAWSTUFFSUB_MAIN] ON [dbo].[DEIM_DRAWSTUFFSUB]([MAINTABLEIDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_RECEDESTUFFMTB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [BILLNUMBER] [nvarchar] (50) NULL ,
 [BILLDATE] [datetime] NULL ,
 [BILLTYPEIDX] [int] NULL ,
 [DepartID] [int] NULL ,
 [OperID] [int] NULL ,
 [REMARK] [nvarchar] (300) NULL ,
 [NUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 [AUDIT] [bit] NOT NULL DEFAULT (0) ,
 [ISCANCLE] [bit] NOT NULL DEFAULT (0) ,
 [ishongchong] [int] NULL ,
 [hcidx] [int] NULL ,
 [memo] [nvarchar] (50) NULL ,
 [BillManID] [int] NULL ,
 [BillMan] [nvarchar] (50) NULL ,
 [AuditManID] [int] NULL ,
 [AuditMan] [nvarchar] (50) NULL ,
 [AuditDate] [datetime] NULL ,
 [WORKSHOPIDX] [int] NULL ,
 [STORAGEIDX] [int] NULL ,
 [SUMMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [OUTYPEIDX] [int] NULL ,
 [VOUCHERNUM] [nvarchar] (50) NULL ,
 [MYBILLNUMBER] [nvarchar] (50) NULL ,
 [INOUTYPEIDX] [int] NULL ,
 [VOUCHERNO] [nvarchar] (50) NULL ,
 [ORGANIDX] [int] NULL ,
 [ALLMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_DEIM_RECEDESTUFFMTB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_RECEDESTUFFMTB_TYPE] ON [dbo].[DEIM_RECEDESTUFFMTB]([BILLTYPEIDX], [IDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_RECEDESTUFFSUB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [MAINTABLEIDX] [int] NOT NULL ,
 [SNO] [int] NULL ,
 [GoodID] [int] NULL ,
 [GoodCode] [nvarchar] (50) NULL ,
 [GoodName] [nvarchar] (100) NULL ,
 [GoodSpec] [nvarchar] (100) NULL ,
 [TiaoMa] [nvarchar] (50) NULL ,
 [GoodUnit] [nvarchar] (20) NULL ,
 [isMUnit] [bit] NOT NULL DEFAULT (0) ,
 [unitrate] [decimal] (18, 6) NULL DEFAULT (0) ,
 [numbill] [decimal] (18, 6) NULL DEFAULT (0) ,
 [NUMBER] [decimal] (18, 6) NULL DEFAULT (0) ,
 [beunitpricebill] [decimal] (28, 12) NULL DEFAULT (0) ,
 [AGIO] [decimal] (18, 6) NULL DEFAULT (0) ,
 [UNITPRICEBILL] [decimal] (28, 12) NULL DEFAULT (0) ,
 [UNITPRICE] [decimal] (28, 12) NULL DEFAULT (0) ,
 [MORELESSNUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 [LEAVENUMbill] [decimal] (18, 6) NULL DEFAULT (0) ,
 [CostID] [int] NULL ,
 [BatchID] [int] NULL ,
 [Batch] [nvarchar] (50) NULL ,
 [ZiDingYi1] [nvarchar] (100) NULL ,
 [ZiDingYi2] [nvarchar] (100) NULL ,
 [ZiDingYi3] [nvarchar] (100) NULL ,
 [REMARK] [nvarchar] (300) NULL ,
 [BILLNUMBER] [nvarchar] (50) NULL ,
 [DRAWBILLNUMBER] [nvarchar] (50) NULL ,
 [DRAWSUBIDX] [int] NULL ,
 [SUMMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 CONSTRAINT [PK_DEIM_RECEDESTUFFSUB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_RECEDESTUFFSUB_MAIN] ON [dbo].[DEIM_RECEDESTUFFSUB]([MAINTABLEIDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_BSCOUTSTOMTB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [BILLNUMBER] [nvarchar] (50) NULL ,
 [BILLDATE] [datetime] NULL ,
 [BILLTYPEIDX] [int] NULL ,
 [DepartID] [int] NULL ,
 [OperID] [int] NULL ,
 [REMARK] [nvarchar] (300) NULL ,
 [NUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 [AUDIT] [bit] NOT NULL DEFAULT (0) ,
 [ISCANCLE] [bit] NOT NULL DEFAULT (0) ,
 [ishongchong] [int] NULL ,
 [hcidx] [int] NULL ,
 [memo] [nvarchar] (50) NULL ,
 [BillManID] [int] NULL ,
 [BillMan] [nvarchar] (50) NULL ,
 [AuditManID] [int] NULL ,
 [AuditMan] [nvarchar] (50) NULL ,
 [AuditDate] [datetime] NULL ,
 [OUTINPSNIDX] [int] NULL ,
 [STORAGEIDX] [int] NULL ,
 [SUMMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [MYBILLNUMBER] [nvarchar] (50) NULL ,
 [AFDISCOUNTMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_DEIM_BSCOUTSTOMTB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_BSCOUTSTOMTB_TYPE] ON [dbo].[DEIM_BSCOUTSTOMTB]([BILLTYPEIDX], [IDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_BSCOUTSTOSUB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [MAINTABLEIDX] [int] NOT NULL ,
 [SNO] [int] NULL ,
 [GoodID] [int] NULL ,
 [GoodCode] [nvarchar] (50) NULL ,
 [GoodName] [nvarchar] (100) NULL ,
 [GoodSpec] [nvarchar] (100) NULL ,
 [TiaoMa] [nvarchar] (50) NULL ,
 [GoodUnit] [nvarchar] (20) NULL ,
 [isMUnit] [bit] NOT NULL DEFAULT (0) ,
 [unitrate] [decimal] (18, 6) NULL DEFAULT (0) ,
 [numbill] [decimal] (18, 6) NULL DEFAULT (0) ,
 [NUMBER] [decimal] (18, 6) NULL DEFAULT (0) ,
 [beunitpricebill] [decimal] (28, 12) NULL DEFAULT (0) ,
 [AGIO] [decimal] (18, 6) NULL DEFAULT (0) ,
 [UNITPRICEBILL] [decimal] (28, 12) NULL DEFAULT (0) ,
 [UNITPRICE] [decimal] (28, 12) NULL DEFAULT (0) ,
 [MORELESSNUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 [LEAVENUMbill] [decimal] (18, 6) NULL DEFAULT (0) ,
 [CostID] [int] NULL ,
 [BatchID] [int] NULL ,
 [Batch] [nvarchar] (50) NULL ,
 [ZiDingYi1] [nvarchar] (100) NULL ,
 [ZiDingYi2] [nvarchar] (100) NULL ,
 [ZiDingYi3] [nvarchar] (100) NULL ,
 [REMARK] [nvarchar] (300) NULL ,
 [Num] [decimal] (18, 6) NULL DEFAULT (0) ,
 [SumMoney] [decimal] (18, 6) NULL DEFAULT (0) ,
 [AFDISCOUNTMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 CONSTRAINT [PK_DEIM_BSCOUTSTOSUB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_BSCOUTSTOSUB_MAIN] ON [dbo].[DEIM_BSCOUTSTOSUB]([MAINTABLEIDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_BSCINSTOMTB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [BILLNUMBER] [nvarchar] (50) NULL ,
 [BILLDATE] [datetime] NULL ,
 [BILLTYPEIDX] [int] NULL ,
 [DepartID] [int] NULL ,
 [OperID] [int] NULL ,
 [REMARK] [nvarchar] (300) NULL ,
 [NUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 [AUDIT] [bit] NOT NULL DEFAULT (0) ,
 [ISCANCLE] [bit] NOT NULL DEFAULT (0) ,
 [ishongchong] [int] NULL ,
 [hcidx] [int] NULL ,
 [memo] [nvarchar] (50) NULL ,
 [BillManID] [int] NULL ,
 [BillMan] [nvarchar] (50) NULL ,
 [AuditManID] [int] NULL ,
 [AuditMan] [nvarchar] (50) NULL ,
 [AuditDate] [datetime] NULL ,
 [STORAGEIDX] [int] NULL ,
 [SUMMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [OUTINPSNIDX] [int] NULL ,
 [ALLMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [AFDISCOUNTMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [MYBILLNUMBER] [nvarchar] (50) NULL ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_DEIM_BSCINSTOMTB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_BSCINSTOMTB_TYPE] ON [dbo].[DEIM_BSCINSTOMTB]([BILLTYPEIDX], [IDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_BSCINSTOSUB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [MAINTABLEIDX] [int] NOT NULL ,
 [SNO] [int] NULL ,
 [GoodID] [int] NULL ,
 [GoodCode] [nvarchar] (50) NULL ,
 [GoodName] [nvarchar] (100) NULL ,
 [GoodSpec] [nvarchar] (100) NULL ,
 [TiaoMa] [nvarchar] (50) NULL ,
 [GoodUnit] [nvarchar] (20) NULL ,
 [isMUnit] [bit] NOT NULL DEFAULT (0) ,
 [unitrate] [decimal] (18, 6) NULL DEFAULT (0) ,
 [numbill] [decimal] (18, 6) NULL DEFAULT (0) ,
 [NUMBER] [decimal] (18, 6) NULL DEFAULT (0) ,
 [beunitpricebill] [decimal] (28, 12) NULL DEFAULT (0) ,
 [AGIO] [decimal] (18, 6) NULL DEFAULT (0) ,
 [UNITPRICEBILL] [decimal] (28, 12) NULL DEFAULT (0) ,
 [UNITPRICE] [decimal] (28, 12) NULL DEFAULT (0) ,
 [MORELESSNUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 [LEAVENUMbill] [decimal] (18, 6) NULL DEFAULT (0) ,
 [CostID] [int] NULL ,
 [BatchID] [int] NULL ,
 [Batch] [nvarchar] (50) NULL ,
 [ZiDingYi1] [nvarchar] (100) NULL ,
 [ZiDingYi2] [nvarchar] (100) NULL ,
 [ZiDingYi3] [nvarchar] (100) NULL ,
 [REMARK] [nvarchar] (300) NULL ,
 [Num] [decimal] (18, 6) NULL DEFAULT (0) ,
 [SumMoney] [decimal] (18, 6) NULL DEFAULT (0) ,
 [AFDISCOUNTMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 CONSTRAINT [PK_DEIM_BSCINSTOSUB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_BSCINSTOSUB_MAIN] ON [dbo].[DEIM_BSCINSTOSUB]([MAINTABLEIDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_STOADJUSTMTB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [BILLNUMBER] [nvarchar] (50) NULL ,
 [BILLDATE] [datetime] NULL ,
 [BILLTYPEIDX] [int] NULL ,
 [DepartID] [int] NULL ,
 [OperID] [int] NULL ,
 [REMARK] [nvarchar] (300) NULL ,
 [NUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 [AUDIT] [bit] NOT NULL DEFAULT (0) ,
 [ISCANCLE] [bit] NOT NULL DEFAULT (0) ,
 [ishongchong] [int] NULL ,
 [hcidx] [int] NULL ,
 [memo] [nvarchar] (50) NULL ,
 [BillManID] [int] NULL ,
 [BillMan] [nvarchar] (50) NULL ,
 [AuditManID] [int] NULL ,
 [AuditMan] [nvarchar] (50) NULL ,
 [AuditDate] [datetime] NULL ,
 [OUTSTOIDX] [int] NULL ,
 [INSTOIDX] [int] NULL ,
 [SUMMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [OutStmName] [nvarchar] (20) NULL ,
 [InStmName] [nvarchar] (20) NULL ,
 [MYBILLNUMBER] [nvarchar] (20) NULL ,
 [TRANTYPEIDX] [int] NULL ,
 [ADRESS] [nvarchar] (100) NULL ,
 [VOUCHERNUM] [nvarchar] (50) NULL ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_DEIM_STOADJUSTMTB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_STOADJUSTMTB_TYPE] ON [dbo].[DEIM_STOADJUSTMTB]([BILLTYPEIDX], [IDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_STOADJUSTSUB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [MAINTABLEIDX] [int] NOT NULL ,
 [SNO] [int] NULL ,
 [GoodID] [int] NULL ,
 [GoodCode] [nvarchar] (50) NULL ,
 [GoodName] [nvarchar] (100) NULL ,
 [GoodSpec] [nvarchar] (100) NULL ,
 [TiaoMa] [nvarchar] (50) NULL ,
 [GoodUnit] [nvarchar] (20) NULL ,
 [isMUnit] [bit] NOT NULL DEFAULT (0) ,
 [unitrate] [decimal] (18, 6) NULL DEFAULT (0) ,
 [numbill] [decimal] (18, 6) NULL DEFAULT (0) ,
 [NUMBER] [decimal] (18, 6) NULL DEFAULT (0) ,
 [beunitpricebill] [decimal] (28, 12) NULL DEFAULT (0) ,
 [AGIO] [decimal] (18, 6) NULL DEFAULT (0) ,
 [UNITPRICEBILL] [decimal] (28, 12) NULL DEFAULT (0) ,
 [UNITPRICE] [decimal] (28, 12) NULL DEFAULT (0) ,
 [MORELESSNUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 [LEAVENUMbill] [decimal] (18, 6) NULL DEFAULT (0) ,
 [CostID] [int] NULL ,
 [BatchID] [int] NULL ,
 [Batch] [nvarchar] (50) NULL ,
 [ZiDingYi1] [nvarchar] (100) NULL ,
 [ZiDingYi2] [nvarchar] (100) NULL ,
 [ZiDingYi3] [nvarchar] (100) NULL ,
 [REMARK] [nvarchar] (300) NULL ,
 [SUMMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [BILLNUMBER] [nvarchar] (20) NULL ,
 CONSTRAINT [PK_DEIM_STOADJUSTSUB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_STOADJUSTSUB_MAIN] ON [dbo].[DEIM_STOADJUSTSUB]([MAINTABLEIDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_PRODUCTINSTOMTB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [BILLNUMBER] [nvarchar] (50) NULL ,
 [BILLDATE] [datetime] NULL ,
 [BILLTYPEIDX] [int] NULL ,
 [DepartID] [int] NULL ,
 [OperID] [int] NULL ,
 [REMARK] [nvarchar] (300) NULL ,
 [NUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 [AUDIT] [bit] NOT NULL DEFAULT (0) ,
 [ISCANCLE] [bit] NOT NULL DEFAULT (0) ,
 [ishongchong] [int] NULL ,
 [hcidx] [int] NULL ,
 [memo] [nvarchar] (50) NULL ,
 [BillManID] [int] NULL ,
 [BillMan] [nvarchar] (50) NULL ,
 [AuditManID] [int] NULL ,
 [AuditMan] [nvarchar] (50) NULL ,
 [AuditDate] [datetime] NULL ,
 [HANDLEMANIDX] [int] NULL ,
 [STORAGEIDX] [int] NULL ,
 [SUMMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [MYBILLNUMBER] [nvarchar] (20) NULL ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_DEIM_PRODUCTINSTOMTB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_PRODUCTINSTOMTB_TYPE] ON [dbo].[DEIM_PRODUCTINSTOMTB]([BILLTYPEIDX], [IDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_PRODUCTINSTOSUB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [MAINTABLEIDX] [int] NOT NULL ,
 [SNO] [int] NULL ,
 [GoodID] [int] NULL ,
 [GoodCode] [nvarchar] (50) NULL ,
 [GoodName] [nvarchar] (100) NULL ,
 [GoodSpec] [nvarchar] (100) NULL ,
 [TiaoMa] [nvarchar] (50) NULL ,
 [GoodUnit] [nvarchar] (20) NULL ,
 [isMUnit] [bit] NOT NULL DEFAULT (0) ,
 [unitrate] [decimal] (18, 6) NULL DEFAULT (0) ,
 [numbill] [decimal] (18, 6) NULL DEFAULT (0) ,
 [NUMBER] [decimal] (18, 6) NULL DEFAULT (0) ,
 [beunitpricebill] [decimal] (28, 12) NULL DEFAULT (0) ,
 [AGIO] [decimal] (18, 6) NULL DEFAULT (0) ,
 [UNITPRICEBILL] [decimal] (28, 12) NULL DEFAULT (0) ,
 [UNITPRICE] [decimal] (28, 12) NULL DEFAULT (0) ,
 [MORELESSNUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 [LEAVENUMbill] [decimal] (18, 6) NULL DEFAULT (0) ,
 [CostID] [int] NULL ,
 [BatchID] [int] NULL ,
 [Batch] [nvarchar] (50) NULL ,
 [ZiDingYi1] [nvarchar] (100) NULL ,
 [ZiDingYi2] [nvarchar] (100) NULL ,
 [ZiDingYi3] [nvarchar] (100) NULL ,
 [REMARK] [nvarchar] (300) NULL ,
 [SUMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 CONSTRAINT [PK_DEIM_PRODUCTINSTOSUB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_PRODUCTINSTOSUB_MAIN] ON [dbo].[DEIM_PRODUCTINSTOSUB]([MAINTABLEIDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_STOADJUSTPRICEMTB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [BILLNUMBER] [nvarchar] (50) NULL ,
 [BILLDATE] [datetime] NULL ,
 [BILLTYPEIDX] [int] NULL ,
 [DepartID] [int] NULL ,
 [OperID] [int] NULL ,
 [REMARK] [nvarchar] (300) NULL ,
 [NUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 [AUDIT] [bit] NOT NULL DEFAULT (0) ,
 [ISCANCLE] [bit] NOT NULL DEFAULT (0) ,
 [ishongchong] [int] NULL ,
 [hcidx] [int] NULL ,
 [memo] [nvarchar] (50) NULL ,
 [BillManID] [int] NULL ,
 [BillMan] [nvarchar] (50) NULL ,
 [AuditManID] [int] NULL ,
 [AuditMan] [nvarchar] (50) NULL ,
 [AuditDate] [datetime] NULL ,
 [STORAGEIDX] [int] NULL ,
 [SUMMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [ADJUSTFILECODE] [nvarchar] (30) NULL ,
 [ADJUSTPRICERATE] [decimal] (28, 12) NULL DEFAULT (0) ,
 [ADJUSTPRICESUBJECT] [nvarchar] (50) NULL ,
 [VOUCHERCODE] [nvarchar] (30) NULL ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_DEIM_STOADJUSTPRICEMTB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_STOADJUSTPRICEMTB_TYPE] ON [dbo].[DEIM_STOADJUSTPRICEMTB]([BILLTYPEIDX], [IDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_STOADJUSTPRICESUB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [MAINTABLEIDX] [int] NOT NULL ,
 [SNO] [int] NULL ,
 [GoodID] [int] NULL ,
 [GoodCode] [nvarchar] (50) NULL ,
 [GoodName] [nvarchar] (100) NULL ,
 [GoodSpec] [nvarchar] (100) NULL ,
 [TiaoMa] [nvarchar] (50) NULL ,
 [GoodUnit] [nvarchar] (20) NULL ,
 [isMUnit] [bit] NOT NULL DEFAULT (0) ,
 [unitrate] [decimal] (18, 6) NULL DEFAULT (0) ,
 [numbill] [decimal] (18, 6) NULL DEFAULT (0) ,
 [NUMBER] [decimal] (18, 6) NULL DEFAULT (0) ,
 [beunitpricebill] [decimal] (28, 12) NULL DEFAULT (0) ,
 [AGIO] [decimal] (18, 6) NULL DEFAULT (0) ,
 [UNITPRICEBILL] [decimal] (28, 12) NULL DEFAULT (0) ,
 [UNITPRICE] [decimal] (28, 12) NULL DEFAULT (0) ,
 [MORELESSNUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 [LEAVENUMbill] [decimal] (18, 6) NULL DEFAULT (0) ,
 [CostID] [int] NULL ,
 [BatchID] [int] NULL ,
 [Batch] [nvarchar] (50) NULL ,
 [ZiDingYi1] [nvarchar] (100) NULL ,
 [ZiDingYi2] [nvarchar] (100) NULL ,
 [ZiDingYi3] [nvarchar] (100) NULL ,
 [REMARK] [nvarchar] (300) NULL ,
 [BEADJUSTPRICE] [decimal] (28, 12) NULL DEFAULT (0) ,
 [AFADJUSTPRICE] [decimal] (28, 12) NULL DEFAULT (0) ,
 [ChangePrice] [decimal] (28, 12) NULL DEFAULT (0) ,
 [SUMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 CONSTRAINT [PK_DEIM_STOADJUSTPRICESUB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_STOADJUSTPRICESUB_MAIN] ON [dbo].[DEIM_STOADJUSTPRICESUB]([MAINTABLEIDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_STOCHECKMTB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [BILLNUMBER] [nvarchar] (50) NULL ,
 [BILLDATE] [datetime] NULL ,
 [BILLTYPEIDX] [int] NULL ,
 [DepartID] [int] NULL ,
 [OperID] [int] NULL ,
 [REMARK] [nvarchar] (300) NULL ,
 [NUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 [AUDIT] [bit] NOT NULL DEFAULT (0) ,
 [ISCANCLE] [bit] NOT NULL DEFAULT (0) ,
 [ishongchong] [int] NULL ,
 [hcidx] [int] NULL ,
 [memo] [nvarchar] (50) NULL ,
 [BillManID] [int] NULL ,
 [BillMan] [nvarchar] (50) NULL ,
 [AuditManID] [int] NULL ,
 [AuditMan] [nvarchar] (50) NULL ,
 [AuditDate] [datetime] NULL ,
 [STORAGEIDX] [int] NULL ,
 [SUMMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_DEIM_STOCHECKMTB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_STOCHECKMTB_TYPE] ON [dbo].[DEIM_STOCHECKMTB]([BILLTYPEIDX], [IDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_STOCHECKSUB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [MAINTABLEIDX] [int] NOT NULL ,
 [SNO] [int] NULL ,
 [GoodID] [int] NULL ,
 [GoodCode] [nvarchar] (50) NULL ,
 [GoodName] [nvarchar] (100) NULL ,
 [GoodSpec] [nvarchar] (100) NULL ,
 [TiaoMa] [nvarchar] (50) NULL ,
 [GoodUnit] [nvarchar] (20) NULL ,
 [isMUnit] [bit] NOT NULL DEFAULT (0) ,
 [unitrate] [decimal] (18, 6) NULL DEFAULT (0) ,
 [numbill] [decimal] (18, 6) NULL DEFAULT (0) ,
 [NUMBER] [decimal] (18, 6) NULL DEFAULT (0) ,
 [beunitpricebill] [decimal] (28, 12) NULL DEFAULT (0) ,
 [AGIO] [decimal] (18, 6) NULL DEFAULT (0) ,
 [UNITPRICEBILL] [decimal] (28, 12) NULL DEFAULT (0) ,
 [UNITPRICE] [decimal] (28, 12) NULL DEFAULT (0) ,
 [MORELESSNUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 [LEAVENUMbill] [decimal] (18, 6) NULL DEFAULT (0) ,
 [CostID] [int] NULL ,
 [BatchID] [int] NULL ,
 [Batch] [nvarchar] (50) NULL ,
 [ZiDingYi1] [nvarchar] (100) NULL ,
 [ZiDingYi2] [nvarchar] (100) NULL ,
 [ZiDingYi3] [nvarchar] (100) NULL ,
 [REMARK] [nvarchar] (300) NULL ,
 [ACCOUNTNUMBER] [decimal] (18, 6) NULL DEFAULT (0) ,
 [ACTUALNUMBER] [decimal] (18, 6) NULL DEFAULT (0) ,
 [MOREORLESSNUMBER] [decimal] (18, 6) NULL DEFAULT (0) ,
 [SUMMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 CONSTRAINT [PK_DEIM_STOCHECKSUB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_STOCHECKSUB_MAIN] ON [dbo].[DEIM_STOCHECKSUB]([MAINTABLEIDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_ZUZHUANGMTB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [BILLNUMBER] [nvarchar] (50) NULL ,
 [BILLDATE] [datetime] NULL ,
 [BILLTYPEIDX] [int] NULL ,
 [DepartID] [int] NULL ,
 [OperID] [int] NULL ,
 [REMARK] [nvarchar] (300) NULL ,
 [NUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 [AUDIT] [bit] NOT NULL DEFAULT (0) ,
 [ISCANCLE] [bit] NOT NULL DEFAULT (0) ,
 [ishongchong] [int] NULL ,
 [hcidx] [int] NULL ,
 [memo] [nvarchar] (50) NULL ,
 [BillManID] [int] NULL ,
 [BillMan] [nvarchar] (50) NULL ,
 [AuditManID] [int] NULL ,
 [AuditMan] [nvarchar] (50) NULL ,
 [AuditDate] [datetime] NULL ,
 [WORKSHOPIDX] [int] NULL ,
 [STMIDX] [int] NULL ,
 [OUTSTMIDX] [int] NULL ,
 [SUMMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [GOODIDX] [int] NULL ,
 [GOODNAME] [nvarchar] (50) NULL ,
 [GOODCODE] [nvarchar] (100) NULL ,
 [GOODSPEC] [nvarchar] (100) NULL ,
 [GOODUNIT] [nvarchar] (100) NULL ,
 [UPRICE] [decimal] (28, 12) NULL DEFAULT (0) ,
 [CostCheckIdx] [int] NULL ,
 [BATCHCODE] [nvarchar] (30) NULL ,
 [INPRICEIDX] [int] NULL ,
 [OutSTMNAME] [nvarchar] (50) NULL ,
 [InSTMNAME] [nvarchar] (50) NULL ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_DEIM_ZUZHUANGMTB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_ZUZHUANGMTB_TYPE] ON [dbo].[DEIM_ZUZHUANGMTB]([BILLTYPEIDX], [IDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_ZUZHUANGSUB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [MAINTABLEIDX] [int] NOT NULL ,
 [SNO] [int] NULL ,
 [GoodID] [int] NULL ,
 [GoodCode] [nvarchar] (50) NULL ,
 [GoodName] [nvarchar] (100) NULL ,
 [GoodSpec] [nvarchar] (100) NULL ,
 [TiaoMa] [nvarchar] (50) NULL ,
 [GoodUnit] [nvarchar] (20) NULL ,
 [isMUnit] [bit] NOT NULL DEFAULT (0) ,
 [unitrate] [decimal] (18, 6) NULL DEFAULT (0) ,
 [numbill] [decimal] (18, 6) NULL DEFAULT (0) ,
 [NUMBER] [decimal] (18, 6) NULL DEFAULT (0) ,
 [beunitpricebill] [decimal] (28, 12) NULL DEFAULT (0) ,
 [AGIO] [decimal] (18, 6) NULL DEFAULT (0) ,
 [UNITPRICEBILL] [decimal] (28, 12) NULL DEFAULT (0) ,
 [UNITPRICE] [decimal] (28, 12) NULL DEFAULT (0) ,
 [MORELESSNUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 [LEAVENUMbill] [decimal] (18, 6) NULL DEFAULT (0) ,
 [CostID] [int] NULL ,
 [BatchID] [int] NULL ,
 [Batch] [nvarchar] (50) NULL ,
 [ZiDingYi1] [nvarchar] (100) NULL ,
 [ZiDingYi2] [nvarchar] (100) NULL ,
 [ZiDingYi3] [nvarchar] (100) NULL ,
 [REMARK] [nvarchar] (300) NULL ,
 [GOODIDX] [int] NULL ,
 [CostCheckIdx] [int] NULL ,
 [BATCHCODE] [nvarchar] (30) NULL ,
 [INPRICEIDX] [int] NULL ,
 [NUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 [UPRICE] [decimal] (28, 12) NULL DEFAULT (0) ,
 [SUMMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [KUCUNNUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 [QUENUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 [SHENGNUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 CONSTRAINT [PK_DEIM_ZUZHUANGSUB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_ZUZHUANGSUB_MAIN] ON [dbo].[DEIM_ZUZHUANGSUB]([MAINTABLEIDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_CHAIXIEMTB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [BILLNUMBER] [nvarchar] (50) NULL ,
 [BILLDATE] [datetime] NULL ,
 [BILLTYPEIDX] [int] NULL ,
 [DepartID] [int] NULL ,
 [OperID] [int] NULL ,
 [REMARK] [nvarchar] (300) NULL ,
 [NUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 [AUDIT] [bit] NOT NULL DEFAULT (0) ,
 [ISCANCLE] [bit] NOT NULL DEFAULT (0) ,
 [ishongchong] [int] NULL ,
 [hcidx] [int] NULL ,
 [memo] [nvarchar] (50) NULL ,
 [BillManID] [int] NULL ,
 [BillMan] [nvarchar] (50) NULL ,
 [AuditManID] [int] NULL ,
 [AuditMan] [nvarchar] (50) NULL ,
 [AuditDate] [datetime] NULL ,
 [WORKSHOPIDX] [int] NULL ,
 [STMIDX] [int] NULL ,
 [INSTMIDX] [int] NULL ,
 [SUMMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [UPRICE] [decimal] (28, 12) NULL DEFAULT (0) ,
 [BATCHCODE] [nvarchar] (30) NULL ,
 [INPRICEIDX] [int] NULL ,
 [GOODNAME] [nvarchar] (100) NULL ,
 [GOODCODE] [nvarchar] (100) NULL ,
 [GOODSPEC] [nvarchar] (100) NULL ,
 [GOODIDX] [int] NULL ,
 [GOODUNIT] [nvarchar] (100) NULL ,
 [CostCheckIdx] [int] NULL ,
 [OUTSTMIDX] [int] NULL ,
 [OutSTMNAME] [nvarchar] (50) NULL ,
 [InSTMNAME] [nvarchar] (50) NULL ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_DEIM_CHAIXIEMTB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_CHAIXIEMTB_TYPE] ON [dbo].[DEIM_CHAIXIEMTB]([BILLTYPEIDX], [IDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_CHAIXIESUB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [MAINTABLEIDX] [int] NOT NULL ,
 [SNO] [int] NULL ,
 [GoodID] [int] NULL ,
 [GoodCode] [nvarchar] (50) NULL ,
 [GoodName] [nvarchar] (100) NULL ,
 [GoodSpec] [nvarchar] (100) NULL ,
 [TiaoMa] [nvarchar] (50) NULL ,
 [GoodUnit] [nvarchar] (20) NULL ,
 [isMUnit] [bit] NOT NULL DEFAULT (0) ,
 [unitrate] [decimal] (18, 6) NULL DEFAULT (0) ,
 [numbill] [decimal] (18, 6) NULL DEFAULT (0) ,
 [NUMBER] [decimal] (18, 6) NULL DEFAULT (0) ,
 [beunitpricebill] [decimal] (28, 12) NULL DEFAULT (0) ,
 [AGIO] [decimal] (18, 6) NULL DEFAULT (0) ,
 [UNITPRICEBILL] [decimal] (28, 12) NULL DEFAULT (0) ,
 [UNITPRICE] [decimal] (28, 12) NULL DEFAULT (0) ,
 [MORELESSNUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 [LEAVENUMbill] [decimal] (18, 6) NULL DEFAULT (0) ,
 [CostID] [int] NULL ,
 [BatchID] [int] NULL ,
 [Batch] [nvarchar] (50) NULL ,
 [ZiDingYi1] [nvarchar] (100) NULL ,
 [ZiDingYi2] [nvarchar] (100) NULL ,
 [ZiDingYi3] [nvarchar] (100) NULL ,
 [REMARK] [nvarchar] (300) NULL ,
 [GOODIDX] [int] NULL ,
 [CostCheckIdx] [int] NULL ,
 [BATCHCODE] [nvarchar] (30) NULL ,
 [INPRICEIDX] [int] NULL ,
 [NUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 [UPRICE] [decimal] (28, 12) NULL DEFAULT (0) ,
 [SUMMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [KUCUNNUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 [QUENUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 [SHENGNUM] [decimal] (18, 6) NULL DEFAULT (0) ,
 CONSTRAINT [PK_DEIM_CHAIXIESUB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_CHAIXIESUB_MAIN] ON [dbo].[DEIM_CHAIXIESUB]([MAINTABLEIDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_EXPENSEMTB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [BILLNUMBER] [nvarchar] (100) NULL ,
 [BILLDATE] [datetime] NULL ,
 [BILLTYPEIDX] [int] NULL ,
 [SUMMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [DepartID] [int] NULL ,
 [OperID] [int] NULL ,
 [REMARK] [nvarchar] (300) NULL ,
 [AUDIT] [bit] NOT NULL DEFAULT (0) ,
 [ISCANCLE] [bit] NOT NULL DEFAULT (0) ,
 [ishongchong] [int] NULL ,
 [hcidx] [int] NULL ,
 [memo] [nvarchar] (50) NULL ,
 [BillManID] [int] NULL ,
 [AuditManID] [int] NULL ,
 [AuditDate] [datetime] NULL ,
 [TRADEUNITIDX] [int] NULL ,
 [BALANCETYPEIDX] [int] NULL ,
 [BALANCEACTIDX] [int] NULL ,
 [CHEQUENUM] [nvarchar] (50) NULL ,
 [TRADER] [nvarchar] (100) NULL ,
 [VOUCHERNUM] [nvarchar] (100) NULL ,
 [LINKMAN] [nvarchar] (50) NULL ,
 [AuditMan] [nvarchar] (50) NULL ,
 [BillMan] [nvarchar] (100) NULL ,
 [TRADEUNITNAME] [nvarchar] (100) NULL ,
 [PayAccountName] [nvarchar] (50) NULL ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_DEIM_EXPENSEMTB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_EXPENSEMTB_TYPE] ON [dbo].[DEIM_EXPENSEMTB]([BILLTYPEIDX], [IDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_EXPENSESUB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [MAINTABLEIDX] [int] NOT NULL ,
 [ACCOUNTCODE] [nvarchar] (50) NULL ,
 [ACCOUNTNAME] [nvarchar] (50) NULL ,
 [ACCOUNTIDX] [int] NULL ,
 [ITEMIDX] [int] NULL ,
 [SUMMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [REMARK] [nvarchar] (300) NULL ,
 [ItemName] [nvarchar] (50) NULL ,
 [ItemNamen] [nvarchar] (100) NULL ,
 CONSTRAINT [PK_DEIM_EXPENSESUB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_EXPENSESUB_MAIN] ON [dbo].[DEIM_EXPENSESUB]([MAINTABLEIDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_OTHERINCOMEMTB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [BILLNUMBER] [nvarchar] (100) NULL ,
 [BILLDATE] [datetime] NULL ,
 [BILLTYPEIDX] [int] NULL ,
 [SUMMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [DepartID] [int] NULL ,
 [OperID] [int] NULL ,
 [REMARK] [nvarchar] (300) NULL ,
 [AUDIT] [bit] NOT NULL DEFAULT (0) ,
 [ISCANCLE] [bit] NOT NULL DEFAULT (0) ,
 [ishongchong] [int] NULL ,
 [hcidx] [int] NULL ,
 [memo] [nvarchar] (50) NULL ,
 [BillManID] [int] NULL ,
 [AuditManID] [int] NULL ,
 [AuditDate] [datetime] NULL ,
 [TRADEUNITIDX] [int] NULL ,
 [BALANCETYPEIDX] [int] NULL ,
 [BALANCEACTIDX] [int] NULL ,
 [CHEQUENUM] [nvarchar] (50) NULL ,
 [TRADER] [nvarchar] (100) NULL ,
 [VOUCHERNUM] [nvarchar] (100) NULL ,
 [LINKMAN] [nvarchar] (50) NULL ,
 [AuditMan] [nvarchar] (50) NULL ,
 [BillMan] [nvarchar] (100) NULL ,
 [TRADEUNITNAME] [nvarchar] (100) NULL ,
 [PayAccountName] [nvarchar] (50) NULL ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_DEIM_OTHERINCOMEMTB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_OTHERINCOMEMTB_TYPE] ON [dbo].[DEIM_OTHERINCOMEMTB]([BILLTYPEIDX], [IDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_OTHERINCOMESUB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [MAINTABLEIDX] [int] NOT NULL ,
 [ACCOUNTCODE] [nvarchar] (50) NULL ,
 [ACCOUNTNAME] [nvarchar] (50) NULL ,
 [ACCOUNTIDX] [int] NULL ,
 [ITEMIDX] [int] NULL ,
 [SUMMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [REMARK] [nvarchar] (300) NULL ,
 [ItemName] [nvarchar] (50) NULL ,
 [ItemNamen] [nvarchar] (100) NULL ,
 CONSTRAINT [PK_DEIM_OTHERINCOMESUB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_OTHERINCOMESUB_MAIN] ON [dbo].[DEIM_OTHERINCOMESUB]([MAINTABLEIDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_GATHERMTB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [BILLNUMBER] [nvarchar] (100) NULL ,
 [BILLDATE] [datetime] NULL ,
 [BILLTYPEIDX] [int] NULL ,
 [SUMMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [DepartID] [int] NULL ,
 [OperID] [int] NULL ,
 [REMARK] [nvarchar] (300) NULL ,
 [AUDIT] [bit] NOT NULL DEFAULT (0) ,
 [ISCANCLE] [bit] NOT NULL DEFAULT (0) ,
 [ishongchong] [int] NULL ,
 [hcidx] [int] NULL ,
 [memo] [nvarchar] (50) NULL ,
 [BillManID] [int] NULL ,
 [AuditManID] [int] NULL ,
 [AuditDate] [datetime] NULL ,
 [PAYUNITIDX] [int] NULL ,
 [FAVOURMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [DISCOUNTMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [ASSIGNMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [yushou] [bit] NOT NULL DEFAULT (0) ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_DEIM_GATHERMTB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_GATHERMTB_TYPE] ON [dbo].[DEIM_GATHERMTB]([BILLTYPEIDX], [IDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_GATHERSUB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [MAINTABLEIDX] [int] NOT NULL ,
 [ACCOUNTCODE] [nvarchar] (50) NULL ,
 [ACCOUNTNAME] [nvarchar] (50) NULL ,
 [ACCOUNTIDX] [int] NULL ,
 [ITEMIDX] [int] NULL ,
 [SUMMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [REMARK] [nvarchar] (300) NULL ,
 CONSTRAINT [PK_DEIM_GATHERSUB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_GATHERSUB_MAIN] ON [dbo].[DEIM_GATHERSUB]([MAINTABLEIDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_PAYMENTMTB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [BILLNUMBER] [nvarchar] (100) NULL ,
 [BILLDATE] [datetime] NULL ,
 [BILLTYPEIDX] [int] NULL ,
 [SUMMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [DepartID] [int] NULL ,
 [OperID] [int] NULL ,
 [REMARK] [nvarchar] (300) NULL ,
 [AUDIT] [bit] NOT NULL DEFAULT (0) ,
 [ISCANCLE] [bit] NOT NULL DEFAULT (0) ,
 [ishongchong] [int] NULL ,
 [hcidx] [int] NULL ,
 [memo] [nvarchar] (50) NULL ,
 [BillManID] [int] NULL ,
 [AuditManID] [int] NULL ,
 [AuditDate] [datetime] NULL ,
 [GATHERUNITIDX] [int] NULL ,
 [FAVOURMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [DISCOUNTMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [ASSIGNMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [yufu] [bit] NOT NULL DEFAULT (0) ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_DEIM_PAYMENTMTB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_PAYMENTMTB_TYPE] ON [dbo].[DEIM_PAYMENTMTB]([BILLTYPEIDX], [IDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_PAYMENTSUB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [MAINTABLEIDX] [int] NOT NULL ,
 [ACCOUNTCODE] [nvarchar] (50) NULL ,
 [ACCOUNTNAME] [nvarchar] (50) NULL ,
 [ACCOUNTIDX] [int] NULL ,
 [ITEMIDX] [int] NULL ,
 [SUMMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [REMARK] [nvarchar] (300) NULL ,
 CONSTRAINT [PK_DEIM_PAYMENTSUB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_PAYMENTSUB_MAIN] ON [dbo].[DEIM_PAYMENTSUB]([MAINTABLEIDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_BANKINOUT] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [BILLNUMBER] [nvarchar] (100) NULL ,
 [BILLDATE] [datetime] NULL ,
 [BILLTYPEIDX] [int] NULL ,
 [SUMMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [DepartID] [int] NULL ,
 [OperID] [int] NULL ,
 [REMARK] [nvarchar] (300) NULL ,
 [AUDIT] [bit] NOT NULL DEFAULT (0) ,
 [ISCANCLE] [bit] NOT NULL DEFAULT (0) ,
 [ishongchong] [int] NULL ,
 [hcidx] [int] NULL ,
 [memo] [nvarchar] (50) NULL ,
 [BillManID] [int] NULL ,
 [AuditManID] [int] NULL ,
 [AuditDate] [datetime] NULL ,
 [PAYACCOUNTIDX] [int] NULL ,
 [RECACCOUNTIDX] [int] NULL ,
 [INGROUPIDX] [int] NULL ,
 [OUTGROUPIDX] [int] NULL ,
 [INVOICENUM] [nvarchar] (50) NULL ,
 [VOUCHERNUM] [nvarchar] (50) NULL ,
 [USEWAY] [nvarchar] (200) NULL ,
 [BillMan] [nvarchar] (100) NULL ,
 [AuditMan] [nvarchar] (100) NULL ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_DEIM_BANKINOUT] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_BANKINOUT_TYPE] ON [dbo].[DEIM_BANKINOUT]([BILLTYPEIDX], [IDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_ADJUSTACCOUNTMTB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [BILLNUMBER] [nvarchar] (100) NULL ,
 [BILLDATE] [datetime] NULL ,
 [BILLTYPEIDX] [int] NULL ,
 [SUMMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [DepartID] [int] NULL ,
 [OperID] [int] NULL ,
 [REMARK] [nvarchar] (300) NULL ,
 [AUDIT] [bit] NOT NULL DEFAULT (0) ,
 [ISCANCLE] [bit] NOT NULL DEFAULT (0) ,
 [ishongchong] [int] NULL ,
 [hcidx] [int] NULL ,
 [memo] [nvarchar] (50) NULL ,
 [BillManID] [int] NULL ,
 [AuditManID] [int] NULL ,
 [AuditDate] [datetime] NULL ,
 [TRADEUNITIDX] [int] NULL ,
 [ACCOUNTIDX] [int] NULL ,
 [ISADD] [bit] NOT NULL DEFAULT (0) ,
 [AuditMan] [nvarchar] (50) NULL ,
 [BillMan] [nvarchar] (50) NULL ,
 [PayAccountName] [nvarchar] (50) NULL ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_DEIM_ADJUSTACCOUNTMTB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_ADJUSTACCOUNTMTB_TYPE] ON [dbo].[DEIM_ADJUSTACCOUNTMTB]([BILLTYPEIDX], [IDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_ADJUSTACCOUNTSUB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [MAINTABLEIDX] [int] NOT NULL ,
 [ACCOUNTCODE] [nvarchar] (50) NULL ,
 [ACCOUNTNAME] [nvarchar] (50) NULL ,
 [ACCOUNTIDX] [int] NULL ,
 [ITEMIDX] [int] NULL ,
 [SUMMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [REMARK] [nvarchar] (300) NULL ,
 [ITEMCODE] [nvarchar] (50) NULL ,
 [ITEMNAME] [nvarchar] (100) NULL ,
 CONSTRAINT [PK_DEIM_ADJUSTACCOUNTSUB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_ADJUSTACCOUNTSUB_MAIN] ON [dbo].[DEIM_ADJUSTACCOUNTSUB]([MAINTABLEIDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_ADJUSTRECEPAYMTB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [BILLNUMBER] [nvarchar] (100) NULL ,
 [BILLDATE] [datetime] NULL ,
 [BILLTYPEIDX] [int] NULL ,
 [SUMMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [DepartID] [int] NULL ,
 [OperID] [int] NULL ,
 [REMARK] [nvarchar] (300) NULL ,
 [AUDIT] [bit] NOT NULL DEFAULT (0) ,
 [ISCANCLE] [bit] NOT NULL DEFAULT (0) ,
 [ishongchong] [int] NULL ,
 [hcidx] [int] NULL ,
 [memo] [nvarchar] (50) NULL ,
 [BillManID] [int] NULL ,
 [AuditManID] [int] NULL ,
 [AuditDate] [datetime] NULL ,
 [TRADEUNITIDX] [int] NULL ,
 [OPRATEID] [int] NULL ,
 [ACCOUNTIDX] [int] NULL ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_DEIM_ADJUSTRECEPAYMTB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_ADJUSTRECEPAYMTB_TYPE] ON [dbo].[DEIM_ADJUSTRECEPAYMTB]([BILLTYPEIDX], [IDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_ADJUSTRECEPAYSUB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [MAINTABLEIDX] [int] NOT NULL ,
 [ACCOUNTCODE] [nvarchar] (50) NULL ,
 [ACCOUNTNAME] [nvarchar] (50) NULL ,
 [ACCOUNTIDX] [int] NULL ,
 [ITEMIDX] [int] NULL ,
 [SUMMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [REMARK] [nvarchar] (300) NULL ,
 [ItemName] [nvarchar] (100) NULL ,
 [ITEMCODE] [nvarchar] (100) NULL ,
 CONSTRAINT [PK_DEIM_ADJUSTRECEPAYSUB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_ADJUSTRECEPAYSUB_MAIN] ON [dbo].[DEIM_ADJUSTRECEPAYSUB]([MAINTABLEIDX]) ON [PRIMARY]
GO
SET IDENTITY_INSERT [dbo].[STM_USR] ON
INSERT INTO [dbo].[STM_USR] ([IDX], [USRCOD], [USRNAM], [GRPIDX], [PWD], [SYS], [CNL], [LOOKPRICE], [LOOKOTHERBILL], [BUILDPSN], [BUILDATE], [UPDATEDEGREE])
VALUES (1, 'admin', 'admin', 0, '', 1, 0, 1, 1, 'admin', getdate(), 0)
SET IDENTITY_INSERT [dbo].[STM_USR] OFF
GO
INSERT INTO [dbo].[stm_idx] ([TBLNAM], [DTE], [IDXVAL]) VALUES ('STM_USR', convert(varchar(10), getdate(), 21), 2)
GO
CREATE TABLE [dbo].[GridGroup] (
 [ID] [int] NOT NULL ,
 [ListIndex] [int] NOT NULL DEFAULT (0) ,
 [GroupName] [nvarchar] (50) NOT NULL ,
 CONSTRAINT [PK_GridGroup] PRIMARY KEY CLUSTERED ([ID])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[GridList] (
 [ID] [int] NOT NULL ,
 [GroupID] [int] NOT NULL ,
 [ListIndex] [int] NOT NULL DEFAULT (0) ,
 [GridName] [nvarchar] (50) NOT NULL ,
 [FixedCols] [int] NOT NULL DEFAULT (0) ,
 [RecordLimit] [int] NOT NULL DEFAULT (-1) ,
 CONSTRAINT [PK_GridList] PRIMARY KEY CLUSTERED ([ID])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[GridItem] (
 [ID] [int] IDENTITY (1, 1) NOT NULL ,
 [ListID] [int] NOT NULL ,
 [ItemIndex] [int] NOT NULL DEFAULT (0) ,
 [ItemName] [nvarchar] (40) NULL ,
 [ShowName] [nvarchar] (40) NULL ,
 [FieldName] [varchar] (50) NOT NULL ,
 [Width] [int] NOT NULL DEFAULT (80) ,
 [Color] [varchar] (10) NULL ,
 [Visible] [bit] NOT NULL DEFAULT (1) ,
 [SumType] [int] NOT NULL DEFAULT (0) ,
 [FieldType] [int] NOT NULL DEFAULT (0) ,
 CONSTRAINT [PK_GridItem] PRIMARY KEY CLUSTERED ([ID])
) ON [PRIMARY]
GO
CREATE INDEX [IX_GridItem_ListID] ON [dbo].[GridItem]([ListID], [ItemIndex])
GO
INSERT INTO GridGroup (ID, ListIndex, GroupName) VALUES (1, 1, '采购单据'), (2, 2, '销售单据'), (3, 3, '仓库单据'), (4, 4, '资金单据'), (5, 5, '采购报表'), (6, 6, '销售报表'), (7, 7, '仓库报表'), (8, 8, '综合查询')
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (1, 1, 1, '采购订单', 2, 500)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (1, 1, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (1, 2, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (1, 3, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (1, 4, '条码', '条码', 'TiaoMa', 90, '', 0, 0, -100),
 (1, 5, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (1, 6, '数量', '数量', 'numbill', 70, '', 1, 1, 1),
 (1, 7, '单价', '单价', 'UNITPRICEBILL', 80, '', 1, 0, 1),
 (1, 8, '折扣', '折扣', 'AGIO', 50, '', 1, 0, 1),
 (1, 9, '金额', '金额', 'SUMMONEY', 90, '', 1, 1, 1),
 (1, 10, '批号', '批号', 'Batch', 80, '', 0, 0, -100),
 (1, 11, '自定义1', '自定义1', 'ZiDingYi1', 80, '', 0, 0, -100),
 (1, 12, '自定义2', '自定义2', 'ZiDingYi2', 80, '', 0, 0, -100),
 (1, 13, '自定义3', '自定义3', 'ZiDingYi3', 80, '', 0, 0, -100),
 (1, 14, '备注', '备注', 'REMARK', 150, '', 1, 0, -100)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (2, 1, 2, '采购开单', 2, 500)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (2, 1, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (2, 2, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (2, 3, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (2, 4, '条码', '条码', 'TiaoMa', 90, '', 0, 0, -100),
 (2, 5, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (2, 6, '批号', '批号', 'Batch', 80, '', 1, 0, -100),
 (2, 7, '数量', '数量', 'numbill', 70, '', 1, 1, 1),
 (2, 8, '折前单价', '折前单价', 'beunitpricebill', 80, '', 1, 0, 1),
 (2, 9, '折扣', '折扣', 'AGIO', 50, '', 1, 0, 1),
 (2, 10, '折后单价', '折后单价', 'UNITPRICEBILL', 80, '', 1, 0, 1),
 (2, 11, '金额', '金额', 'AFDISCOUTPRICE', 90, '', 1, 1, 1),
 (2, 12, '折前金额', '折前金额', 'CalMoney', 90, '', 0, 1, 1),
 (2, 13, '库存', '库存', 'MORELESSNUM', 70, '', 0, 0, 1),
 (2, 14, '引用单号', '引用单号', 'QUOTEBILLNUM', 110, '', 0, 0, -100),
 (2, 15, '自定义1', '自定义1', 'ZiDingYi1', 80, '', 0, 0, -100),
 (2, 16, '自定义2', '自定义2', 'ZiDingYi2', 80, '', 0, 0, -100),
 (2, 17, '自定义3', '自定义3', 'ZiDingYi3', 80, '', 0, 0, -100),
 (2, 18, '备注', '备注', 'REMARK', 150, '', 1, 0, -100)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (10, 1, 3, '采购退货', 2, 500)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (10, 1, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (10, 2, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (10, 3, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (10, 4, '条码', '条码', 'TiaoMa', 90, '', 0, 0, -100),
 (10, 5, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (10, 6, '数量', '数量', 'numbill', 70, '', 1, 1, 1),
 (10, 7, '单价', '单价', 'UNITPRICEBILL', 80, '', 1, 0, 1),
 (10, 8, '折扣', '折扣', 'AGIO', 50, '', 1, 0, 1),
 (10, 9, '金额', '金额', 'AFAGIOMOMEY', 90, '', 1, 1, 1),
 (10, 10, '库存', '库存', 'MORELESSNUM', 70, '', 1, 0, 1),
 (10, 11, '引用单号', '引用单号', 'QUOTEBILLNUM', 110, '', 0, 0, -100),
 (10, 12, '批号', '批号', 'Batch', 80, '', 0, 0, -100),
 (10, 13, '自定义1', '自定义1', 'ZiDingYi1', 80, '', 0, 0, -100),
 (10, 14, '自定义2', '自定义2', 'ZiDingYi2', 80, '', 0, 0, -100),
 (10, 15, '自定义3', '自定义3', 'ZiDingYi3', 80, '', 0, 0, -100),
 (10, 16, '备注', '备注', 'REMARK', 150, '', 1, 0, -100)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (15, 2, 1, '销售订单', 2, 500)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (15, 1, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (15, 2, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (15, 3, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (15, 4, '条码', '条码', 'TiaoMa', 90, '', 0, 0, -100),
 (15, 5, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (15, 6, '数量', '数量', 'numbill', 70, '', 1, 1, 1),
 (15, 7, '单价', '单价', 'UNITPRICEBILL', 80, '', 1, 0, 1),
 (15, 8, '折扣', '折扣', 'AGIO', 50, '', 1, 0, 1),
 (15, 9, '金额', '金额', 'AFAGIOMOMEY', 90, '', 1, 1, 1),
 (15, 10, '库存', '库存', 'MORELESSNUM', 70, '', 1, 0, 1),
 (15, 11, '批号', '批号', 'Batch', 80, '', 0, 0, -100),
 (15, 12, '自定义1', '自定义1', 'ZiDingYi1', 80, '', 0, 0, -100),
 (15, 13, '自定义2', '自定义2', 'ZiDingYi2', 80, '', 0, 0, -100),
 (15, 14, '自定义3', '自定义3', 'ZiDingYi3', 80, '', 0, 0, -100),
 (15, 15, '备注', '备注', 'REMARK', 150, '', 1, 0, -100)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (14, 2, 2, '销售开单', 2, 500)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (14, 1, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (14, 2, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (14, 3, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (14, 4, '条码', '条码', 'TiaoMa', 90, '', 0, 0, -100),
 (14, 5, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (14, 6, '批号', '批号', 'Batch', 80, '', 1, 0, -100),
 (14, 7, '数量', '数量', 'numbill', 70, '', 1, 1, 1),
 (14, 8, '折前单价', '折前单价', 'beunitpricebill', 80, '', 1, 0, 1),
 (14, 9, '折扣', '折扣', 'AGIO', 50, '', 1, 0, 1),
 (14, 10, '单价', '单价', 'UNITPRICEBILL', 80, '', 1, 0, 1),
 (14, 11, '折后金额', '折后金额', 'AFDISCOUNTMONEY', 90, '', 1, 1, 1),
 (14, 12, '折前金额', '折前金额', 'AFAGIOPRICE', 90, '', 0, 1, 1),
 (14, 13, '库存', '库存', 'MORELESSNUM', 70, '', 0, 0, 1),
 (14, 14, '引用单号', '引用单号', 'ADDUCTIONBILLCODE', 110, '', 0, 0, -100),
 (14, 15, '自定义1', '自定义1', 'ZiDingYi1', 80, '', 0, 0, -100),
 (14, 16, '自定义2', '自定义2', 'ZiDingYi2', 80, '', 0, 0, -100),
 (14, 17, '自定义3', '自定义3', 'ZiDingYi3', 80, '', 0, 0, -100),
 (14, 18, '备注', '备注', 'REMARK', 150, '', 1, 0, -100)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (16, 2, 3, '销售退货', 2, 500)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (16, 1, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (16, 2, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (16, 3, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (16, 4, '条码', '条码', 'TiaoMa', 90, '', 0, 0, -100),
 (16, 5, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (16, 6, '数量', '数量', 'numbill', 70, '', 1, 1, 1),
 (16, 7, '单价', '单价', 'UNITPRICEBILL', 80, '', 1, 0, 1),
 (16, 8, '折扣', '折扣', 'AGIO', 50, '', 1, 0, 1),
 (16, 9, '金额', '金额', 'AFDISCOUNTMONEY', 90, '', 1, 1, 1),
 (16, 11, '引用单号', '引用单号', 'QUOTEBILLNUM', 110, '', 0, 0, -100),
 (16, 12, '批号', '批号', 'Batch', 80, '', 0, 0, -100),
 (16, 13, '自定义1', '自定义1', 'ZiDingYi1', 80, '', 0, 0, -100),
 (16, 14, '自定义2', '自定义2', 'ZiDingYi2', 80, '', 0, 0, -100),
 (16, 15, '自定义3', '自定义3', 'ZiDingYi3', 80, '', 0, 0, -100),
 (16, 16, '备注', '备注', 'REMARK', 150, '', 1, 0, -100)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (5, 3, 1, '领料单', 2, 500)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (5, 1, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (5, 2, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (5, 3, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (5, 4, '条码', '条码', 'TiaoMa', 90, '', 0, 0, -100),
 (5, 5, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (5, 6, '数量', '数量', 'numbill', 70, '', 1, 1, 1),
 (5, 7, '单价', '单价', 'UNITPRICEBILL', 80, '', 1, 0, 1),
 (5, 8, '折扣', '折扣', 'AGIO', 50, '', 1, 0, 1),
 (5, 9, '金额', '金额', 'SUMMONEY', 90, '', 1, 1, 1),
 (5, 10, '库存', '库存', 'MORELESSNUM', 70, '', 1, 0, 1),
 (5, 11, '批号', '批号', 'Batch', 80, '', 0, 0, -100),
 (5, 12, '自定义1', '自定义1', 'ZiDingYi1', 80, '', 0, 0, -100),
 (5, 13, '自定义2', '自定义2', 'ZiDingYi2', 80, '', 0, 0, -100),
 (5, 14, '自定义3', '自定义3', 'ZiDingYi3', 80, '', 0, 0, -100),
 (5, 15, '备注', '备注', 'REMARK', 150, '', 1, 0, -100)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (6, 3, 2, '退料单', 2, 500)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (6, 1, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (6, 2, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (6, 3, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (6, 4, '条码', '条码', 'TiaoMa', 90, '', 0, 0, -100),
 (6, 5, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (6, 6, '数量', '数量', 'numbill', 70, '', 1, 1, 1),
 (6, 7, '单价', '单价', 'UNITPRICEBILL', 80, '', 1, 0, 1),
 (6, 8, '折扣', '折扣', 'AGIO', 50, '', 1, 0, 1),
 (6, 9, '金额', '金额', 'SUMMONEY', 90, '', 1, 1, 1),
 (6, 10, '库存', '库存', 'MORELESSNUM', 70, '', 1, 0, 1),
 (6, 11, '批号', '批号', 'Batch', 80, '', 0, 0, -100),
 (6, 12, '自定义1', '自定义1', 'ZiDingYi1', 80, '', 0, 0, -100),
 (6, 13, '自定义2', '自定义2', 'ZiDingYi2', 80, '', 0, 0, -100),
 (6, 14, '自定义3', '自定义3', 'ZiDingYi3', 80, '', 0, 0, -100),
 (6, 15, '备注', '备注', 'REMARK', 150, '', 1, 0, -100)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (7, 3, 3, '其他收货', 2, 500)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (7, 1, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (7, 2, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (7, 3, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (7, 4, '条码', '条码', 'TiaoMa', 90, '', 0, 0, -100),
 (7, 5, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (7, 6, '数量', '数量', 'numbill', 70, '', 1, 1, 1),
 (7, 7, '单价', '单价', 'UNITPRICEBILL', 80, '', 1, 0, 1),
 (7, 8, '折扣', '折扣', 'AGIO', 50, '', 1, 0, 1),
 (7, 9, '金额', '金额', 'SumMoney', 90, '', 1, 1, 1),
 (7, 10, '库存', '库存', 'MORELESSNUM', 70, '', 1, 0, 1),
 (7, 11, '批号', '批号', 'Batch', 80, '', 0, 0, -100),
 (7, 12, '自定义1', '自定义1', 'ZiDingYi1', 80, '', 0, 0, -100),
 (7, 13, '自定义2', '自定义2', 'ZiDingYi2', 80, '', 0, 0, -100),
 (7, 14, '自定义3', '自定义3', 'ZiDingYi3', 80, '', 0, 0, -100),
 (7, 15, '备注', '备注', 'REMARK', 150, '', 1, 0, -100)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (8, 3, 4, '其他发货', 2, 500)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (8, 1, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (8, 2, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (8, 3, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (8, 4, '条码', '条码', 'TiaoMa', 90, '', 0, 0, -100),
 (8, 5, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (8, 6, '数量', '数量', 'numbill', 70, '', 1, 1, 1),
 (8, 7, '单价', '单价', 'UNITPRICEBILL', 80, '', 1, 0, 1),
 (8, 8, '折扣', '折扣', 'AGIO', 50, '', 1, 0, 1),
 (8, 9, '金额', '金额', 'SumMoney', 90, '', 1, 1, 1),
 (8, 10, '库存', '库存', 'MORELESSNUM', 70, '', 1, 0, 1),
 (8, 11, '批号', '批号', 'Batch', 80, '', 0, 0, -100),
 (8, 12, '自定义1', '自定义1', 'ZiDingYi1', 80, '', 0, 0, -100),
 (8, 13, '自定义2', '自定义2', 'ZiDingYi2', 80, '', 0, 0, -100),
 (8, 14, '自定义3', '自定义3', 'ZiDingYi3', 80, '', 0, 0, -100),
 (8, 15, '备注', '备注', 'REMARK', 150, '', 1, 0, -100)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (9, 3, 5, '产品进仓', 2, 500)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (9, 1, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (9, 2, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (9, 3, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (9, 4, '条码', '条码', 'TiaoMa', 90, '', 0, 0, -100),
 (9, 5, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (9, 6, '数量', '数量', 'numbill', 70, '', 1, 1, 1),
 (9, 7, '单价', '单价', 'UNITPRICEBILL', 80, '', 1, 0, 1),
 (9, 8, '折扣', '折扣', 'AGIO', 50, '', 1, 0, 1),
 (9, 9, '金额', '金额', 'SUMONEY', 90, '', 1, 1, 1),
 (9, 10, '库存', '库存', 'MORELESSNUM', 70, '', 1, 0, 1),
 (9, 11, '批号', '批号', 'Batch', 80, '', 0, 0, -100),
 (9, 12, '自定义1', '自定义1', 'ZiDingYi1', 80, '', 0, 0, -100),
 (9, 13, '自定义2', '自定义2', 'ZiDingYi2', 80, '', 0, 0, -100),
 (9, 14, '自定义3', '自定义3', 'ZiDingYi3', 80, '', 0, 0, -100),
 (9, 15, '备注', '备注', 'REMARK', 150, '', 1, 0, -100)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (11, 3, 6, '库存调价', 2, 500)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (11, 1, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (11, 2, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (11, 3, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (11, 4, '条码', '条码', 'TiaoMa', 90, '', 0, 0, -100),
 (11, 5, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (11, 6, '数量', '数量', 'numbill', 70, '', 1, 1, 1),
 (11, 7, '调整前单价', '调整前单价', 'BEADJUSTPRICE', 90, '', 1, 0, 1),
 (11, 8, '调整后单价', '调整后单价', 'AFADJUSTPRICE', 90, '', 1, 0, 1),
 (11, 9, '差价', '差价', 'ChangePrice', 80, '', 1, 0, 1),
 (11, 10, '调整金额', '调整金额', 'SUMONEY', 90, '', 1, 1, 1),
 (11, 11, '批号', '批号', 'Batch', 80, '', 0, 0, -100),
 (11, 12, '自定义1', '自定义1', 'ZiDingYi1', 80, '', 0, 0, -100),
 (11, 13, '自定义2', '自定义2', 'ZiDingYi2', 80, '', 0, 0, -100),
 (11, 14, '自定义3', '自定义3', 'ZiDingYi3', 80, '', 0, 0, -100),
 (11, 15, '备注', '备注', 'REMARK', 150, '', 1, 0, -100)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (12, 3, 7, '库存调拨', 2, 500)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (12, 1, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (12, 2, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (12, 3, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (12, 4, '条码', '条码', 'TiaoMa', 90, '', 0, 0, -100),
 (12, 5, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (12, 6, '数量', '数量', 'numbill', 70, '', 1, 1, 1),
 (12, 7, '单价', '单价', 'UNITPRICEBILL', 80, '', 1, 0, 1),
 (12, 8, '折扣', '折扣', 'AGIO', 50, '', 1, 0, 1),
 (12, 9, '金额', '金额', 'SUMMONEY', 90, '', 1, 1, 1),
 (12, 10, '库存', '库存', 'MORELESSNUM', 70, '', 1, 0, 1),
 (12, 11, '批号', '批号', 'Batch', 80, '', 0, 0, -100),
 (12, 12, '自定义1', '自定义1', 'ZiDingYi1', 80, '', 0, 0, -100),
 (12, 13, '自定义2', '自定义2', 'ZiDingYi2', 80, '', 0, 0, -100),
 (12, 14, '自定义3', '自定义3', 'ZiDingYi3', 80, '', 0, 0, -100),
 (12, 15, '备注', '备注', 'REMARK', 150, '', 1, 0, -100)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (13, 3, 8, '库存盘点', 2, 500)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (13, 1, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (13, 2, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (13, 3, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (13, 4, '条码', '条码', 'TiaoMa', 90, '', 0, 0, -100),
 (13, 5, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (13, 6, '账面数量', '账面数量', 'ACCOUNTNUMBER', 80, '', 1, 1, 1),
 (13, 7, '实盘数量', '实盘数量', 'ACTUALNUMBER', 80, '', 1, 1, 1),
 (13, 8, '盈亏数量', '盈亏数量', 'MOREORLESSNUMBER', 80, '', 1, 1, 1),
 (13, 9, '单价', '单价', 'UNITPRICEBILL', 80, '', 1, 0, 1),
 (13, 10, '盈亏金额', '盈亏金额', 'SUMMONEY', 90, '', 1, 1, 1),
 (13, 11, '批号', '批号', 'Batch', 80, '', 0, 0, -100),
 (13, 12, '自定义1', '自定义1', 'ZiDingYi1', 80, '', 0, 0, -100),
 (13, 13, '自定义2', '自定义2', 'ZiDingYi2', 80, '', 0, 0, -100),
 (13, 14, '自定义3', '自定义3', 'ZiDingYi3', 80, '', 0, 0, -100),
 (13, 15, '备注', '备注', 'REMARK', 150, '', 1, 0, -100)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (208, 3, 9, '组装单', 2, 500)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (208, 1, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (208, 2, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (208, 3, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (208, 4, '条码', '条码', 'TiaoMa', 90, '', 0, 0, -100),
 (208, 5, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (208, 6, '数量', '数量', 'numbill', 70, '', 1, 1, 1),
 (208, 7, '单价', '单价', 'UNITPRICEBILL', 80, '', 1, 0, 1),
 (208, 8, '折扣', '折扣', 'AGIO', 50, '', 1, 0, 1),
 (208, 9, '金额', '金额', 'CalMoney', 90, '', 1, 1, 1),
 (208, 10, '库存', '库存', 'MORELESSNUM', 70, '', 1, 0, 1),
 (208, 11, '批号', '批号', 'Batch', 80, '', 0, 0, -100),
 (208, 12, '自定义1', '自定义1', 'ZiDingYi1', 80, '', 0, 0, -100),
 (208, 13, '自定义2', '自定义2', 'ZiDingYi2', 80, '', 0, 0, -100),
 (208, 14, '自定义3', '自定义3', 'ZiDingYi3', 80, '', 0, 0, -100),
 (208, 15, '备注', '备注', 'REMARK', 150, '', 1, 0, -100)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (209, 3, 10, '拆卸单', 2, 500)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (209, 1, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (209, 2, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (209, 3, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (209, 4, '条码', '条码', 'TiaoMa', 90, '', 0, 0, -100),
 (209, 5, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (209, 6, '数量', '数量', 'numbill', 70, '', 1, 1, 1),
 (209, 7, '单价', '单价', 'UNITPRICEBILL', 80, '', 1, 0, 1),
 (209, 8, '折扣', '折扣', 'AGIO', 50, '', 1, 0, 1),
 (209, 9, '金额', '金额', 'CalMoney', 90, '', 1, 1, 1),
 (209, 10, '库存', '库存', 'MORELESSNUM', 70, '', 1, 0, 1),
 (209, 11, '批号', '批号', 'Batch', 80, '', 0, 0, -100),
 (209, 12, '自定义1', '自定义1', 'ZiDingYi1', 80, '', 0, 0, -100),
 (209, 13, '自定义2', '自定义2', 'ZiDingYi2', 80, '', 0, 0, -100),
 (209, 14, '自定义3', '自定义3', 'ZiDingYi3', 80, '', 0, 0, -100),
 (209, 15, '备注', '备注', 'REMARK', 150, '', 1, 0, -100)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (17, 4, 1, '费用开支', 0, 500)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (17, 1, '费用项目', '费用项目', 'ItemName', 160, '', 1, 0, -100),
 (17, 2, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1),
 (17, 3, '备注', '备注', 'REMARK', 200, '', 1, 0, -100)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (18, 4, 2, '其他收入', 0, 500)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (18, 1, '收入项目', '收入项目', 'ItemName', 160, '', 1, 0, -100),
 (18, 2, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1),
 (18, 3, '备注', '备注', 'REMARK', 200, '', 1, 0, -100)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (19, 4, 3, '收款单', 0, 500)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (19, 1, '帐户编码', '帐户编码', 'ACCOUNTCODE', 90, '', 1, 0, -100),
 (19, 2, '帐户名称', '帐户名称', 'ACCOUNTNAME', 160, '', 1, 0, -100),
 (19, 3, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1),
 (19, 4, '备注', '备注', 'REMARK', 200, '', 1, 0, -100)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (20, 4, 4, '付款单', 0, 500)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (20, 1, '帐户编码', '帐户编码', 'ACCOUNTCODE', 90, '', 1, 0, -100),
 (20, 2, '帐户名称', '帐户名称', 'ACCOUNTNAME', 160, '', 1, 0, -100),
 (20, 3, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1),
 (20, 4, '备注', '备注', 'REMARK', 200, '', 1, 0, -100)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (21, 4, 5, '银行存取款', 0, 500)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (21, 1, '单据编号', '单据编号', 'BILLNUMBER', 120, '', 1, 0, -100),
 (21, 2, '日期', '日期', 'BILLDATE', 80, '', 1, 0, 0),
 (21, 3, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1),
 (21, 4, '用途', '用途', 'USEWAY', 150, '', 1, 0, -100),
 (21, 5, '备注', '备注', 'REMARK', 200, '', 1, 0, -100)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (51, 4, 6, '资金增加', 0, 500)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (51, 1, '项目', '项目', 'ItemName', 160, '', 1, 0, -100),
 (51, 2, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1),
 (51, 3, '备注', '备注', 'REMARK', 200, '', 1, 0, -100)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (52, 4, 7, '资金减少', 0, 500)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (52, 1, '项目', '项目', 'ItemName', 160, '', 1, 0, -100),
 (52, 2, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1),
 (52, 3, '备注', '备注', 'REMARK', 200, '', 1, 0, -100)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (53, 4, 8, '应收增加', 0, 500)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (53, 1, '项目', '项目', 'ItemName', 160, '', 1, 0, -100),
 (53, 2, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1),
 (53, 3, '备注', '备注', 'REMARK', 200, '', 1, 0, -100)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (54, 4, 9, '应收减少', 0, 500)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (54, 1, '项目', '项目', 'ItemName', 160, '', 1, 0, -100),
 (54, 2, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1),
 (54, 3, '备注', '备注', 'REMARK', 200, '', 1, 0, -100)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (55, 4, 10, '应付增加', 0, 500)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (55, 1, '项目', '项目', 'ItemName', 160, '', 1, 0, -100),
 (55, 2, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1),
 (55, 3, '备注', '备注', 'REMARK', 200, '', 1, 0, -100)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (56, 4, 11, '应付减少', 0, 500)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (56, 1, '项目', '项目', 'ItemName', 160, '', 1, 0, -100),
 (56, 2, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1),
 (56, 3, '备注', '备注', 'REMARK', 200, '', 1, 0, -100)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (23, 5, 1, '采购订单汇总_单位', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (23, 1, '单位编码', '单位编码', 'UnitCode', 90, '', 1, 0, -100),
 (23, 2, '单位名称', '单位名称', 'UnitName', 160, '', 1, 0, -100),
 (23, 3, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (23, 4, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (24, 5, 2, '采购订单汇总_单号', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (24, 1, '单据编号', '单据编号', 'BillNumber', 120, '', 1, 0, -100),
 (24, 2, '日期', '日期', 'BillDate', 80, '', 1, 0, 0),
 (24, 3, '单位名称', '单位名称', 'UnitName', 160, '', 1, 0, -100),
 (24, 4, '仓库', '仓库', 'STMNAM', 90, '', 1, 0, -100),
 (24, 5, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (24, 6, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (25, 5, 3, '采购开单汇总_单位', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (25, 1, '单位编码', '单位编码', 'UnitCode', 90, '', 1, 0, -100),
 (25, 2, '单位名称', '单位名称', 'UnitName', 160, '', 1, 0, -100),
 (25, 3, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (25, 4, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (26, 5, 4, '采购开单汇总_单号', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (26, 1, '单据编号', '单据编号', 'BillNumber', 120, '', 1, 0, -100),
 (26, 2, '日期', '日期', 'BillDate', 80, '', 1, 0, 0),
 (26, 3, '单位名称', '单位名称', 'UnitName', 160, '', 1, 0, -100),
 (26, 4, '仓库', '仓库', 'STMNAM', 90, '', 1, 0, -100),
 (26, 5, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (26, 6, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (27, 5, 5, '采购订单汇总_货品', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (27, 1, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (27, 2, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (27, 3, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (27, 4, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (27, 5, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (27, 6, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (28, 5, 6, '采购订单明细', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (28, 1, '单据编号', '单据编号', 'BillNumber', 120, '', 1, 0, -100),
 (28, 2, '日期', '日期', 'BillDate', 80, '', 1, 0, 0),
 (28, 3, '单位名称', '单位名称', 'UnitName', 140, '', 1, 0, -100),
 (28, 4, '仓库', '仓库', 'STMNAM', 90, '', 1, 0, -100),
 (28, 5, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (28, 6, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (28, 7, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (28, 8, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (28, 9, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (28, 10, '单价', '单价', 'UNITPRICE', 80, '', 1, 0, 1),
 (28, 11, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (29, 5, 7, '采购开单汇总_货品', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (29, 1, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (29, 2, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (29, 3, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (29, 4, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (29, 5, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (29, 6, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (30, 5, 8, '采购开单明细', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (30, 1, '单据编号', '单据编号', 'BillNumber', 120, '', 1, 0, -100),
 (30, 2, '日期', '日期', 'BillDate', 80, '', 1, 0, 0),
 (30, 3, '单位名称', '单位名称', 'UnitName', 140, '', 1, 0, -100),
 (30, 4, '仓库', '仓库', 'STMNAM', 90, '', 1, 0, -100),
 (30, 5, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (30, 6, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (30, 7, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (30, 8, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (30, 9, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (30, 10, '单价', '单价', 'UNITPRICE', 80, '', 1, 0, 1),
 (30, 11, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (31, 5, 9, '采购退货汇总_单位', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (31, 1, '单位编码', '单位编码', 'UnitCode', 90, '', 1, 0, -100),
 (31, 2, '单位名称', '单位名称', 'UnitName', 160, '', 1, 0, -100),
 (31, 3, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (31, 4, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (32, 5, 10, '采购退货汇总_单号', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (32, 1, '单据编号', '单据编号', 'BillNumber', 120, '', 1, 0, -100),
 (32, 2, '日期', '日期', 'BillDate', 80, '', 1, 0, 0),
 (32, 3, '单位名称', '单位名称', 'UnitName', 160, '', 1, 0, -100),
 (32, 4, '仓库', '仓库', 'STMNAM', 90, '', 1, 0, -100),
 (32, 5, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (32, 6, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (33, 5, 11, '采购退货汇总_货品', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (33, 1, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (33, 2, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (33, 3, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (33, 4, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (33, 5, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (33, 6, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (34, 5, 12, '采购退货明细', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (34, 1, '单据编号', '单据编号', 'BillNumber', 120, '', 1, 0, -100),
 (34, 2, '日期', '日期', 'BillDate', 80, '', 1, 0, 0),
 (34, 3, '单位名称', '单位名称', 'UnitName', 140, '', 1, 0, -100),
 (34, 4, '仓库', '仓库', 'STMNAM', 90, '', 1, 0, -100),
 (34, 5, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (34, 6, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (34, 7, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (34, 8, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (34, 9, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (34, 10, '单价', '单价', 'UNITPRICE', 80, '', 1, 0, 1),
 (34, 11, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (35, 6, 1, '销售订单汇总_单位', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (35, 1, '单位编码', '单位编码', 'UnitCode', 90, '', 1, 0, -100),
 (35, 2, '单位名称', '单位名称', 'UnitName', 160, '', 1, 0, -100),
 (35, 3, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (35, 4, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (36, 6, 2, '销售订单汇总_单号', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (36, 1, '单据编号', '单据编号', 'BillNumber', 120, '', 1, 0, -100),
 (36, 2, '日期', '日期', 'BillDate', 80, '', 1, 0, 0),
 (36, 3, '单位名称', '单位名称', 'UnitName', 160, '', 1, 0, -100),
 (36, 4, '仓库', '仓库', 'STMNAM', 90, '', 1, 0, -100),
 (36, 5, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (36, 6, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (37, 6, 3, '销售开单汇总_单位', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (37, 1, '单位编码', '单位编码', 'UnitCode', 90, '', 1, 0, -100),
 (37, 2, '单位名称', '单位名称', 'UnitName', 160, '', 1, 0, -100),
 (37, 3, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (37, 4, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (38, 6, 4, '销售开单汇总_单号', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (38, 1, '单据编号', '单据编号', 'BillNumber', 120, '', 1, 0, -100),
 (38, 2, '日期', '日期', 'BillDate', 80, '', 1, 0, 0),
 (38, 3, '单位名称', '单位名称', 'UnitName', 160, '', 1, 0, -100),
 (38, 4, '仓库', '仓库', 'STMNAM', 90, '', 1, 0, -100),
 (38, 5, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (38, 6, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (39, 6, 5, '销售订单汇总_货品', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (39, 1, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (39, 2, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (39, 3, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (39, 4, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (39, 5, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (39, 6, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (40, 6, 6, '销售订单明细', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (40, 1, '单据编号', '单据编号', 'BillNumber', 120, '', 1, 0, -100),
 (40, 2, '日期', '日期', 'BillDate', 80, '', 1, 0, 0),
 (40, 3, '单位名称', '单位名称', 'UnitName', 140, '', 1, 0, -100),
 (40, 4, '仓库', '仓库', 'STMNAM', 90, '', 1, 0, -100),
 (40, 5, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (40, 6, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (40, 7, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (40, 8, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (40, 9, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (40, 10, '单价', '单价', 'UNITPRICE', 80, '', 1, 0, 1),
 (40, 11, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (41, 6, 7, '销售开单汇总_货品', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (41, 1, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (41, 2, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (41, 3, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (41, 4, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (41, 5, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (41, 6, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (42, 6, 8, '销售开单明细', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (42, 1, '单据编号', '单据编号', 'BillNumber', 120, '', 1, 0, -100),
 (42, 2, '日期', '日期', 'BillDate', 80, '', 1, 0, 0),
 (42, 3, '单位名称', '单位名称', 'UnitName', 140, '', 1, 0, -100),
 (42, 4, '仓库', '仓库', 'STMNAM', 90, '', 1, 0, -100),
 (42, 5, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (42, 6, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (42, 7, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (42, 8, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (42, 9, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (42, 10, '单价', '单价', 'UNITPRICE', 80, '', 1, 0, 1),
 (42, 11, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (43, 6, 9, '销售退货汇总_单位', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (43, 1, '单位编码', '单位编码', 'UnitCode', 90, '', 1, 0, -100),
 (43, 2, '单位名称', '单位名称', 'UnitName', 160, '', 1, 0, -100),
 (43, 3, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (43, 4, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (44, 6, 10, '销售退货汇总_单号', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (44, 1, '单据编号', '单据编号', 'BillNumber', 120, '', 1, 0, -100),
 (44, 2, '日期', '日期', 'BillDate', 80, '', 1, 0, 0),
 (44, 3, '单位名称', '单位名称', 'UnitName', 160, '', 1, 0, -100),
 (44, 4, '仓库', '仓库', 'STMNAM', 90, '', 1, 0, -100),
 (44, 5, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (44, 6, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (45, 6, 11, '销售退货汇总_货品', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (45, 1, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (45, 2, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (45, 3, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (45, 4, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (45, 5, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (45, 6, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (46, 6, 12, '销售退货明细', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (46, 1, '单据编号', '单据编号', 'BillNumber', 120, '', 1, 0, -100),
 (46, 2, '日期', '日期', 'BillDate', 80, '', 1, 0, 0),
 (46, 3, '单位名称', '单位名称', 'UnitName', 140, '', 1, 0, -100),
 (46, 4, '仓库', '仓库', 'STMNAM', 90, '', 1, 0, -100),
 (46, 5, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (46, 6, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (46, 7, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (46, 8, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (46, 9, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (46, 10, '单价', '单价', 'UNITPRICE', 80, '', 1, 0, 1),
 (46, 11, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (151, 7, 1, '领料汇总按仓库', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (151, 1, '仓库', '仓库', 'STMNAM', 120, '', 1, 0, -100),
 (151, 2, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (151, 3, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (153, 7, 2, '领料汇总按货品', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (153, 1, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (153, 2, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (153, 3, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (153, 4, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (153, 5, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (153, 6, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (154, 7, 3, '领料明细', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (154, 1, '单据编号', '单据编号', 'BillNumber', 120, '', 1, 0, -100),
 (154, 2, '日期', '日期', 'BillDate', 80, '', 1, 0, 0),
 (154, 3, '单位名称', '单位名称', 'UnitName', 140, '', 1, 0, -100),
 (154, 4, '仓库', '仓库', 'STMNAM', 90, '', 1, 0, -100),
 (154, 5, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (154, 6, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (154, 7, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (154, 8, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (154, 9, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (154, 10, '单价', '单价', 'UNITPRICE', 80, '', 1, 0, 1),
 (154, 11, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (155, 7, 4, '退料汇总按仓库', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (155, 1, '仓库', '仓库', 'STMNAM', 120, '', 1, 0, -100),
 (155, 2, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (155, 3, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (157, 7, 5, '退料汇总按货品', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (157, 1, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (157, 2, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (157, 3, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (157, 4, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (157, 5, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (157, 6, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (158, 7, 6, '退料明细', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (158, 1, '单据编号', '单据编号', 'BillNumber', 120, '', 1, 0, -100),
 (158, 2, '日期', '日期', 'BillDate', 80, '', 1, 0, 0),
 (158, 3, '单位名称', '单位名称', 'UnitName', 140, '', 1, 0, -100),
 (158, 4, '仓库', '仓库', 'STMNAM', 90, '', 1, 0, -100),
 (158, 5, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (158, 6, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (158, 7, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (158, 8, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (158, 9, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (158, 10, '单价', '单价', 'UNITPRICE', 80, '', 1, 0, 1),
 (158, 11, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (159, 7, 7, '其他收货汇总按仓库', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (159, 1, '仓库', '仓库', 'STMNAM', 120, '', 1, 0, -100),
 (159, 2, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (159, 3, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (161, 7, 8, '其他收货汇总按货品', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (161, 1, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (161, 2, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (161, 3, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (161, 4, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (161, 5, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (161, 6, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (162, 7, 9, '其他收货明细按货品', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (162, 1, '单据编号', '单据编号', 'BillNumber', 120, '', 1, 0, -100),
 (162, 2, '日期', '日期', 'BillDate', 80, '', 1, 0, 0),
 (162, 3, '单位名称', '单位名称', 'UnitName', 140, '', 1, 0, -100),
 (162, 4, '仓库', '仓库', 'STMNAM', 90, '', 1, 0, -100),
 (162, 5, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (162, 6, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (162, 7, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (162, 8, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (162, 9, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (162, 10, '单价', '单价', 'UNITPRICE', 80, '', 1, 0, 1),
 (162, 11, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (163, 7, 10, '其他发货汇总按仓库', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (163, 1, '仓库', '仓库', 'STMNAM', 120, '', 1, 0, -100),
 (163, 2, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (163, 3, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (165, 7, 11, '其他发货汇总按货品', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (165, 1, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (165, 2, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (165, 3, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (165, 4, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (165, 5, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (165, 6, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (166, 7, 12, '其他发货明细按仓库', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (166, 1, '单据编号', '单据编号', 'BillNumber', 120, '', 1, 0, -100),
 (166, 2, '日期', '日期', 'BillDate', 80, '', 1, 0, 0),
 (166, 3, '单位名称', '单位名称', 'UnitName', 140, '', 1, 0, -100),
 (166, 4, '仓库', '仓库', 'STMNAM', 90, '', 1, 0, -100),
 (166, 5, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (166, 6, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (166, 7, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (166, 8, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (166, 9, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (166, 10, '单价', '单价', 'UNITPRICE', 80, '', 1, 0, 1),
 (166, 11, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (167, 7, 13, '产品进仓汇总', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (167, 1, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (167, 2, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (167, 3, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (167, 4, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (167, 5, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (167, 6, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (168, 7, 14, '产品进仓明细', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (168, 1, '单据编号', '单据编号', 'BillNumber', 120, '', 1, 0, -100),
 (168, 2, '日期', '日期', 'BillDate', 80, '', 1, 0, 0),
 (168, 3, '单位名称', '单位名称', 'UnitName', 140, '', 1, 0, -100),
 (168, 4, '仓库', '仓库', 'STMNAM', 90, '', 1, 0, -100),
 (168, 5, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (168, 6, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (168, 7, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (168, 8, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (168, 9, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (168, 10, '单价', '单价', 'UNITPRICE', 80, '', 1, 0, 1),
 (168, 11, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (169, 7, 15, '库存调拨汇总', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (169, 1, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (169, 2, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (169, 3, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (169, 4, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (169, 5, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (169, 6, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (170, 7, 16, '库存调拨明细', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (170, 1, '单据编号', '单据编号', 'BillNumber', 120, '', 1, 0, -100),
 (170, 2, '日期', '日期', 'BillDate', 80, '', 1, 0, 0),
 (170, 3, '单位名称', '单位名称', 'UnitName', 140, '', 1, 0, -100),
 (170, 4, '仓库', '仓库', 'STMNAM', 90, '', 1, 0, -100),
 (170, 5, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (170, 6, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (170, 7, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (170, 8, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (170, 9, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (170, 10, '单价', '单价', 'UNITPRICE', 80, '', 1, 0, 1),
 (170, 11, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (171, 7, 17, '库存盘点汇总', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (171, 1, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (171, 2, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (171, 3, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (171, 4, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (171, 5, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (171, 6, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (172, 7, 18, '库存盘点明细', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (172, 1, '单据编号', '单据编号', 'BillNumber', 120, '', 1, 0, -100),
 (172, 2, '日期', '日期', 'BillDate', 80, '', 1, 0, 0),
 (172, 3, '单位名称', '单位名称', 'UnitName', 140, '', 1, 0, -100),
 (172, 4, '仓库', '仓库', 'STMNAM', 90, '', 1, 0, -100),
 (172, 5, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (172, 6, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (172, 7, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (172, 8, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (172, 9, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (172, 10, '单价', '单价', 'UNITPRICE', 80, '', 1, 0, 1),
 (172, 11, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (173, 7, 19, '库存调价汇总', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (173, 1, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (173, 2, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (173, 3, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (173, 4, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (173, 5, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (173, 6, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (174, 7, 20, '库存调价明细', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (174, 1, '单据编号', '单据编号', 'BillNumber', 120, '', 1, 0, -100),
 (174, 2, '日期', '日期', 'BillDate', 80, '', 1, 0, 0),
 (174, 3, '单位名称', '单位名称', 'UnitName', 140, '', 1, 0, -100),
 (174, 4, '仓库', '仓库', 'STMNAM', 90, '', 1, 0, -100),
 (174, 5, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (174, 6, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (174, 7, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (174, 8, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (174, 9, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (174, 10, '单价', '单价', 'UNITPRICE', 80, '', 1, 0, 1),
 (174, 11, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (193, 8, 1, '流水账', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (193, 1, '单据编号', '单据编号', 'BillNumber', 120, '', 1, 0, -100),
 (193, 2, '日期', '日期', 'BillDate', 80, '', 1, 0, 0),
 (193, 3, '单据类型', '单据类型', 'billtype', 90, '', 1, 0, -100),
 (193, 4, '单位名称', '单位名称', 'UnitName', 140, '', 1, 0, -100),
 (193, 5, '仓库', '仓库', 'STMNAM', 90, '', 1, 0, -100),
 (193, 6, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1),
 (193, 7, '制单人', '制单人', 'BillMan', 70, '', 1, 0, -100),
 (193, 8, '审核人', '审核人', 'AuditMan', 70, '', 1, 0, -100),
 (193, 9, '摘要', '摘要', 'memo', 150, '', 1, 0, -100)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (210, 8, 2, '待处理', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (210, 1, '单据类型', '单据类型', 'billtype', 90, '', 1, 0, -100),
 (210, 2, '单据编号', '单据编号', 'BillNumber', 120, '', 1, 0, -100),
 (210, 3, '日期', '日期', 'BillDate', 80, '', 1, 0, 0),
 (210, 4, '单位名称', '单位名称', 'UnitName', 140, '', 1, 0, -100),
 (210, 5, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1),
 (210, 6, '制单人', '制单人', 'BillMan', 70, '', 1, 0, -100)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (898, 7, 21, '货品批次明细', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (898, 1, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (898, 2, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (898, 3, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (898, 4, '批号', '批号', 'Batch', 100, '', 1, 0, -100),
 (898, 5, '仓库', '仓库', 'STMNAM', 90, '', 1, 0, -100),
 (898, 6, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (898, 7, '单据编号', '单据编号', 'BillNumber', 120, '', 1, 0, -100),
 (898, 8, '日期', '日期', 'BillDate', 80, '', 1, 0, 0)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (899, 7, 22, '货品批次汇总', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (899, 1, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (899, 2, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (899, 3, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (899, 4, '批号', '批号', 'Batch', 100, '', 1, 0, -100),
 (899, 5, '仓库', '仓库', 'STMNAM', 90, '', 1, 0, -100),
 (899, 6, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (996, 7, 23, '拆卸单明细', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (996, 1, '单据编号', '单据编号', 'BillNumber', 120, '', 1, 0, -100),
 (996, 2, '日期', '日期', 'BillDate', 80, '', 1, 0, 0),
 (996, 3, '单位名称', '单位名称', 'UnitName', 140, '', 1, 0, -100),
 (996, 4, '仓库', '仓库', 'STMNAM', 90, '', 1, 0, -100),
 (996, 5, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (996, 6, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (996, 7, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (996, 8, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (996, 9, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (996, 10, '单价', '单价', 'UNITPRICE', 80, '', 1, 0, 1),
 (996, 11, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (997, 7, 24, '拆卸单汇总', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (997, 1, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (997, 2, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (997, 3, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (997, 4, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (997, 5, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (997, 6, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (998, 7, 25, '组装单明细', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (998, 1, '单据编号', '单据编号', 'BillNumber', 120, '', 1, 0, -100),
 (998, 2, '日期', '日期', 'BillDate', 80, '', 1, 0, 0),
 (998, 3, '单位名称', '单位名称', 'UnitName', 140, '', 1, 0, -100),
 (998, 4, '仓库', '仓库', 'STMNAM', 90, '', 1, 0, -100),
 (998, 5, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (998, 6, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (998, 7, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (998, 8, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (998, 9, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (998, 10, '单价', '单价', 'UNITPRICE', 80, '', 1, 0, 1),
 (998, 11, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (999, 7, 26, '组装单汇总', 0, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (999, 1, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (999, 2, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (999, 3, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (999, 4, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (999, 5, '数量', '数量', 'NUMBER', 80, '', 1, 1, 1),
 (999, 6, '金额', '金额', 'SUMMONEY', 100, '', 1, 1, 1)
GO
CREATE TABLE [dbo].[BEIM_COSTCOMPUTE] (
 [IDX] [int] NOT NULL ,
 [COSTCOMPUTE] [nvarchar] (30) NOT NULL ,
 [isDefault] [bit] NOT NULL DEFAULT (0) ,
 CONSTRAINT [PK_BEIM_COSTCOMPUTE] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
INSERT INTO BEIM_COSTCOMPUTE (IDX, COSTCOMPUTE, isDefault) VALUES (10002, '移动加权', 1)
INSERT INTO BEIM_COSTCOMPUTE (IDX, COSTCOMPUTE, isDefault) VALUES (10003, '个别计价', 0)
GO
CREATE INDEX [IX_BEIM_STOINFOR_QTY] ON [dbo].[BEIM_STOINFOR]([GOODSIDX], [STMIDX], [STORAGENUMBER]) ON [PRIMARY]
GO
CREATE INDEX [IX_BEIM_GOODSUB_MAIN] ON [dbo].[BEIM_GOODSUB]([MAINTABLEIDX]) ON [PRIMARY]
GO
CREATE INDEX [IX_BEIM_GOODS_SORTIDX] ON [dbo].[BEIM_GOODS]([SORTIDX]) ON [PRIMARY]
GO
CREATE INDEX [IX_BEIM_GOODS_TIAOMA] ON [dbo].[BEIM_GOODS]([TIAOMA]) ON [PRIMARY]
GO
CREATE INDEX [IX_UserCustom_OPER] ON [dbo].[UserCustom]([OPERID], [TableFlag]) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_STOCKSUB_GOOD] ON [dbo].[DEIM_STOCKSUB]([GoodID]) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_RESTOCKSUB_GOOD] ON [dbo].[DEIM_RESTOCKSUB]([GoodID]) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_SALEBILLSUB_GOOD] ON [dbo].[DEIM_SALEBILLSUB]([GoodID]) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_SALERECEDESUB_GOOD] ON [dbo].[DEIM_SALERECEDESUB]([GoodID]) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_STOCKORDERSUB_GOOD] ON [dbo].[DEIM_STOCKORDERSUB]([GoodID]) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_SALEORDERSUB_GOOD] ON [dbo].[DEIM_SALEORDERSUB]([GoodID]) ON [PRIMARY]
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (234, 8, 90, '货品维护', 2, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (234, 1, '类别', '类别', 'SortName', 80, '', 1, 0, -100),
 (234, 2, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (234, 3, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (234, 4, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (234, 5, '条码', '条码', 'TiaoMa', 100, '', 1, 0, -100),
 (234, 6, '单位', '单位', 'GoodUnit', 50, '', 1, 0, -100),
 (234, 7, '库存数量', '库存数量', 'StorageNumber', 80, '', 1, 0, 1),
 (234, 8, '成本价', '成本价', 'MovePrice', 80, '', 1, 0, 1),
 (234, 9, '零售价', '零售价', 'LingShouJia', 70, '', 1, 0, 1),
 (234, 10, '批发价', '批发价', 'PiFaJia', 70, '', 1, 0, 1),
 (234, 11, '促销价', '促销价', 'CuXiaoJia', 70, '', 1, 0, 1),
 (234, 12, '会员价', '会员价', 'HuiYuanJia', 70, '', 1, 0, 1),
 (234, 13, '拼音码', '拼音码', 'PinYinCode', 80, '', 1, 0, -100),
 (234, 14, '自定义1', '自定义1', 'ZiDingYi1', 80, '', 1, 0, -100),
 (234, 15, '自定义2', '自定义2', 'ZiDingYi2', 80, '', 1, 0, -100),
 (234, 16, '自定义3', '自定义3', 'ZiDingYi3', 80, '', 1, 0, -100),
 (234, 17, '停用', '停用', 'StopUse', 40, '', 1, 0, 0),
 (234, 18, '核算方式', '核算方式', 'CostName', 70, '', 1, 0, -100)
GO
CREATE TABLE [dbo].[StorLog] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [BillNo] [nvarchar] (50) NULL ,
 [BillDate] [datetime] NULL ,
 [BillID] [int] NOT NULL DEFAULT (0) ,
 [SubID] [int] NOT NULL DEFAULT (0) ,
 [GoodID] [int] NOT NULL ,
 [StmID] [int] NOT NULL ,
 [OperID] [int] NULL DEFAULT (0) ,
 [Batch] [nvarchar] (50) NULL ,
 [BatchID] [int] NOT NULL DEFAULT (0) ,
 [Number] [decimal] (18, 6) NOT NULL DEFAULT (0) ,
 [UnitPrice] [decimal] (28, 12) NOT NULL DEFAULT (0) ,
 [TradeID] [int] NULL DEFAULT (0) ,
 [InOutType] [int] NOT NULL DEFAULT (1) ,
 [BillType] [int] NOT NULL DEFAULT (0) ,
 [Amount] [decimal] (18, 6) NOT NULL DEFAULT (0) ,
 CONSTRAINT [PK_StorLog] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_StorLog_Bill] ON [dbo].[StorLog]([BillType], [BillID]) ON [PRIMARY]
GO
CREATE INDEX [IX_StorLog_Goods] ON [dbo].[StorLog]([GoodID], [StmID], [BillDate]) ON [PRIMARY]
GO
CREATE INDEX [IX_StorLog_DateMove] ON [dbo].[StorLog]([BillDate], [GoodID], [StmID], [InOutType], [Number], [Amount]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_INPRICETAB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [GOODSIDX] [int] NOT NULL ,
 [STMIDX] [int] NOT NULL ,
 [BATCHCODE] [nvarchar] (50) NULL ,
 [STOCKPRICE] [decimal] (28, 12) NOT NULL DEFAULT (0) ,
 [STOCKNUMBER] [decimal] (18, 6) NOT NULL DEFAULT (0) ,
 [USABLENUMBER] [decimal] (18, 6) NOT NULL DEFAULT (0) ,
 [INDATE] [datetime] NULL ,
 [BILLTYPE] [int] NULL DEFAULT (0) ,
 [BILLIDX] [int] NULL DEFAULT (0) ,
 [BILLNUMBER] [nvarchar] (50) NULL ,
 [TRADEUNITIDX] [int] NULL DEFAULT (0) ,
 CONSTRAINT [PK_DEIM_INPRICETAB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_INPRICETAB_GOODS] ON [dbo].[DEIM_INPRICETAB]([GOODSIDX], [STMIDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[RecePayLog] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [BillType] [int] NOT NULL ,
 [BillID] [int] NOT NULL ,
 [BillNo] [nvarchar] (50) NULL ,
 [BillDate] [datetime] NULL ,
 [TradeID] [int] NOT NULL ,
 [ReceMoney] [decimal] (18, 6) NOT NULL DEFAULT (0) ,
 [PayMoney] [decimal] (18, 6) NOT NULL DEFAULT (0) ,
 [OperID] [int] NULL DEFAULT (0) ,
 [DepartID] [int] NULL DEFAULT (0) ,
 [REMARK] [nvarchar] (300) NULL ,
 CONSTRAINT [PK_RecePayLog] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_RecePayLog_Trade] ON [dbo].[RecePayLog]([TradeID], [BillDate]) ON [PRIMARY]
GO
CREATE INDEX [IX_RecePayLog_Bill] ON [dbo].[RecePayLog]([BillType], [BillID]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[AccountLog] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [BillType] [int] NOT NULL ,
 [BillID] [int] NOT NULL ,
 [BillNo] [nvarchar] (50) NULL ,
 [BillDate] [datetime] NULL ,
 [AccountID] [int] NOT NULL ,
 [InMoney] [decimal] (18, 6) NOT NULL DEFAULT (0) ,
 [OutMoney] [decimal] (18, 6) NOT NULL DEFAULT (0) ,
 [TradeID] [int] NULL DEFAULT (0) ,
 [REMARK] [nvarchar] (300) NULL ,
 CONSTRAINT [PK_AccountLog] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_AccountLog_Account] ON [dbo].[AccountLog]([AccountID], [BillDate]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[MonthClose] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [YEARMONTH] [int] NOT NULL ,
 [BEGINDATE] [datetime] NOT NULL ,
 [ENDDATE] [datetime] NOT NULL ,
 [CLOSEPSN] [nvarchar] (50) NULL ,
 [CLOSEDATE] [datetime] NULL ,
 CONSTRAINT [PK_MonthClose] PRIMARY KEY CLUSTERED ([IDX]) ,
CONSTRAINT [IX_MonthClose_YM] UNIQUE ([YEARMONTH])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[StorMonth] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [YEARMONTH] [int] NOT NULL ,
 [GoodID] [int] NOT NULL ,
 [StmID] [int] NOT NULL ,
 [Number] [decimal] (18, 6) NOT NULL DEFAULT (0) ,
 [CostPrice] [decimal] (28, 12) NOT NULL DEFAULT (0) ,
 [Amount] [decimal] (18, 6) NOT NULL DEFAULT (0) ,
 CONSTRAINT [PK_StorMonth] PRIMARY KEY CLUSTERED ([IDX]) ,
CONSTRAINT [IX_StorMonth] UNIQUE ([YEARMONTH], [GoodID], [StmID])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[RecePayMonth] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [YEARMONTH] [int] NOT NULL ,
 [TradeID] [int] NOT NULL ,
 [ReceBalance] [decimal] (18, 6) NOT NULL DEFAULT (0) ,
 [PayBalance] [decimal] (18, 6) NOT NULL DEFAULT (0) ,
 CONSTRAINT [PK_RecePayMonth] PRIMARY KEY CLUSTERED ([IDX]) ,
CONSTRAINT [IX_RecePayMonth] UNIQUE ([YEARMONTH], [TradeID])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[AccountMonth] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [YEARMONTH] [int] NOT NULL ,
 [AccountID] [int] NOT NULL ,
 [Balance] [decimal] (18, 6) NOT NULL DEFAULT (0) ,
 CONSTRAINT [PK_AccountMonth] PRIMARY KEY CLUSTERED ([IDX]) ,
CONSTRAINT [IX_AccountMonth] UNIQUE ([YEARMONTH], [AccountID])
) ON [PRIMARY]
GO
ALTER TABLE [dbo].[DEIM_SALEBILLSUB] ADD [CostPrice] [decimal] (28, 12) NULL DEFAULT (0)
GO
ALTER TABLE [dbo].[DEIM_SALERECEDESUB] ADD [CostPrice] [decimal] (28, 12) NULL DEFAULT (0)
GO
ALTER TABLE [dbo].[DEIM_RESTOCKSUB] ADD [CostPrice] [decimal] (28, 12) NULL DEFAULT (0)
GO
ALTER TABLE [dbo].[DEIM_DRAWSTUFFSUB] ADD [CostPrice] [decimal] (28, 12) NULL DEFAULT (0)
GO
ALTER TABLE [dbo].[DEIM_BSCOUTSTOSUB] ADD [CostPrice] [decimal] (28, 12) NULL DEFAULT (0)
GO
ALTER TABLE [dbo].[DEIM_STOADJUSTSUB] ADD [CostPrice] [decimal] (28, 12) NULL DEFAULT (0)
GO
CREATE UNIQUE INDEX [UX_DEIM_SALEBILLMTB_BILLNUMBER] ON [dbo].[DEIM_SALEBILLMTB]([BILLNUMBER]) ON [PRIMARY]
GO
CREATE UNIQUE INDEX [UX_DEIM_SALEORDERMTB_BILLNUMBER] ON [dbo].[DEIM_SALEORDERMTB]([BILLNUMBER]) ON [PRIMARY]
GO
CREATE UNIQUE INDEX [UX_DEIM_STOCKORDERMTB_BILLNUMBER] ON [dbo].[DEIM_STOCKORDERMTB]([BILLNUMBER]) ON [PRIMARY]
GO
CREATE UNIQUE INDEX [UX_DEIM_STOCKMTB_BILLNUMBER] ON [dbo].[DEIM_STOCKMTB]([BILLNUMBER]) ON [PRIMARY]
GO
CREATE UNIQUE INDEX [UX_DEIM_RESTOCKMTB_BILLNUMBER] ON [dbo].[DEIM_RESTOCKMTB]([BILLNUMBER]) ON [PRIMARY]
GO
CREATE UNIQUE INDEX [UX_DEIM_SALERECEDEMTB_BILLNUMBER] ON [dbo].[DEIM_SALERECEDEMTB]([BILLNUMBER]) ON [PRIMARY]
GO
CREATE UNIQUE INDEX [UX_DEIM_DRAWSTUFFMTB_BILLNUMBER] ON [dbo].[DEIM_DRAWSTUFFMTB]([BILLNUMBER]) ON [PRIMARY]
GO
CREATE UNIQUE INDEX [UX_DEIM_RECEDESTUFFMTB_BILLNUMBER] ON [dbo].[DEIM_RECEDESTUFFMTB]([BILLNUMBER]) ON [PRIMARY]
GO
CREATE UNIQUE INDEX [UX_DEIM_BSCOUTSTOMTB_BILLNUMBER] ON [dbo].[DEIM_BSCOUTSTOMTB]([BILLNUMBER]) ON [PRIMARY]
GO
CREATE UNIQUE INDEX [UX_DEIM_BSCINSTOMTB_BILLNUMBER] ON [dbo].[DEIM_BSCINSTOMTB]([BILLNUMBER]) ON [PRIMARY]
GO
CREATE UNIQUE INDEX [UX_DEIM_STOADJUSTMTB_BILLNUMBER] ON [dbo].[DEIM_STOADJUSTMTB]([BILLNUMBER]) ON [PRIMARY]
GO
CREATE UNIQUE INDEX [UX_DEIM_PRODUCTINSTOMTB_BILLNUMBER] ON [dbo].[DEIM_PRODUCTINSTOMTB]([BILLNUMBER]) ON [PRIMARY]
GO
CREATE UNIQUE INDEX [UX_DEIM_STOADJUSTPRICEMTB_BILLNUMBER] ON [dbo].[DEIM_STOADJUSTPRICEMTB]([BILLNUMBER]) ON [PRIMARY]
GO
CREATE UNIQUE INDEX [UX_DEIM_STOCHECKMTB_BILLNUMBER] ON [dbo].[DEIM_STOCHECKMTB]([BILLNUMBER]) ON [PRIMARY]
GO
CREATE UNIQUE INDEX [UX_DEIM_ZUZHUANGMTB_BILLNUMBER] ON [dbo].[DEIM_ZUZHUANGMTB]([BILLNUMBER]) ON [PRIMARY]
GO
CREATE UNIQUE INDEX [UX_DEIM_CHAIXIEMTB_BILLNUMBER] ON [dbo].[DEIM_CHAIXIEMTB]([BILLNUMBER]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[BEIM_GOODPEIZHIMTB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [GOODIDX] [int] NOT NULL ,
 [GOODNAME] [nvarchar] (100) NULL ,
 [GOODCODE] [nvarchar] (100) NULL ,
 [GOODSPEC] [nvarchar] (100) NULL ,
 [GOODUNIT] [nvarchar] (50) NULL ,
 [NUM] [decimal] (18, 6) NULL DEFAULT (1) ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_BEIM_GOODPEIZHIMTB] PRIMARY KEY CLUSTERED ([IDX]) ,
CONSTRAINT [IX_BEIM_GOODPEIZHIMTB_GOODIDX] UNIQUE ([GOODIDX])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[BEIM_GOODPEIZHISUB] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [MAINTABLEIDX] [int] NOT NULL ,
 [GOODIDX] [int] NOT NULL ,
 [GOODNAME] [nvarchar] (100) NULL ,
 [GOODCODE] [nvarchar] (100) NULL ,
 [GOODSPEC] [nvarchar] (100) NULL ,
 [GOODUNIT] [nvarchar] (50) NULL ,
 [NUM] [decimal] (18, 6) NULL DEFAULT (1) ,
 CONSTRAINT [PK_BEIM_GOODPEIZHISUB] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_BEIM_GOODPEIZHISUB_MAIN] ON [dbo].[BEIM_GOODPEIZHISUB]([MAINTABLEIDX], [GOODIDX]) ON [PRIMARY]
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (191, 7, 27, '库存进出汇总', 2, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (191, 1, '类别编码', '类别编码', 'SortCode', 90, '', 1, 0, -100),
 (191, 2, '类别名称', '类别名称', 'SortName', 140, '', 1, 0, -100),
 (191, 3, '期初数量', '期初数量', 'BeginNum', 80, '', 1, 1, 1),
 (191, 4, '期初金额', '期初金额', 'BeginAmount', 90, '', 1, 1, 2),
 (191, 5, '入库数量', '入库数量', 'InNum', 80, '', 1, 1, 1),
 (191, 6, '入库金额', '入库金额', 'InAmount', 90, '', 1, 1, 2),
 (191, 7, '出库数量', '出库数量', 'OutNum', 80, '', 1, 1, 1),
 (191, 8, '出库金额', '出库金额', 'OutAmount', 90, '', 1, 1, 2),
 (191, 9, '结存数量', '结存数量', 'EndNum', 80, '', 1, 1, 1),
 (191, 10, '结存金额', '结存金额', 'EndAmount', 90, '', 1, 1, 2)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (501, 7, 28, '库存进出货品汇总', 3, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (501, 1, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (501, 2, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (501, 3, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (501, 4, '单位', '单位', 'GoodUnit', 50, '', 1, 0, -100),
 (501, 5, '期初数量', '期初数量', 'BeginNum', 80, '', 1, 1, 1),
 (501, 6, '期初金额', '期初金额', 'BeginAmount', 90, '', 1, 1, 2),
 (501, 7, '入库数量', '入库数量', 'InNum', 80, '', 1, 1, 1),
 (501, 8, '入库金额', '入库金额', 'InAmount', 90, '', 1, 1, 2),
 (501, 9, '出库数量', '出库数量', 'OutNum', 80, '', 1, 1, 1),
 (501, 10, '出库金额', '出库金额', 'OutAmount', 90, '', 1, 1, 2),
 (501, 11, '结存数量', '结存数量', 'EndNum', 80, '', 1, 1, 1),
 (501, 12, '结存金额', '结存金额', 'EndAmount', 90, '', 1, 1, 2)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (502, 7, 29, '库存进出明细', 2, -1)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (502, 1, '日期', '日期', 'DoDate', 90, '', 1, 0, -100),
 (502, 2, '单据类型', '单据类型', 'BillTypeName', 90, '', 1, 0, -100),
 (502, 3, '单据编号', '单据编号', 'BillNo', 130, '', 1, 0, -100),
 (502, 4, '仓库', '仓库', 'StmName', 90, '', 1, 0, -100),
 (502, 5, '入库数量', '入库数量', 'InNum', 80, '', 1, 1, 1),
 (502, 6, '入库单价', '入库单价', 'InPrice', 80, '', 1, 0, 2),
 (502, 7, '入库金额', '入库金额', 'InAmount', 90, '', 1, 1, 2),
 (502, 8, '出库数量', '出库数量', 'OutNum', 80, '', 1, 1, 1),
 (502, 9, '出库单价', '出库单价', 'OutPrice', 80, '', 1, 0, 2),
 (502, 10, '出库金额', '出库金额', 'OutAmount', 90, '', 1, 1, 2),
 (502, 11, '结存数量', '结存数量', 'BalanceNum', 80, '', 1, 0, 1),
 (502, 12, '结存单价', '结存单价', 'NowPrice', 80, '', 1, 0, 2),
 (502, 13, '结存金额', '结存金额', 'NowAmount', 90, '', 1, 0, 2)
GO
CREATE TABLE [dbo].[BEIM_ALARMCOMPUTE] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [ALARMCOMPUTE] [nvarchar] (50) NOT NULL ,
 [daycount] [int] NULL DEFAULT (0)
) ON [PRIMARY]
GO
INSERT BEIM_ALARMCOMPUTE (ALARMCOMPUTE, daycount) VALUES ('采购订单', 7)
INSERT BEIM_ALARMCOMPUTE (ALARMCOMPUTE, daycount) VALUES ('销售订单', 7)
INSERT BEIM_ALARMCOMPUTE (ALARMCOMPUTE, daycount) VALUES ('应收款', 7)
INSERT BEIM_ALARMCOMPUTE (ALARMCOMPUTE, daycount) VALUES ('应付款', 7)
INSERT BEIM_ALARMCOMPUTE (ALARMCOMPUTE, daycount) VALUES ('开机提醒', 1)
GO
SET IDENTITY_INSERT [dbo].[Report] ON
INSERT INTO [dbo].[Report] ([ID], [GroupID], [ReportName], [isDefault], [isBasic], [MaxRow], [FillSpace], [isDelete], [ReportFile]) VALUES (1, 1, N'采购订单基本样式', 1, 1, 1, 0, 0, '{"format":"belq-report","version":1,"page":{"width":210,"height":297,"landscape":false,"margins":[10,10,10,10]},"header":{"height":40,"items":[{"type":"text","text":"{{表头公司名}}","x":0,"y":0,"w":190,"h":8,"fontSize":14,"bold":true,"align":"center"},{"type":"text","text":"采购订单","x":0,"y":9,"w":190,"h":7,"fontSize":12,"bold":true,"align":"center"},{"type":"text","text":"单据编号：{{BILLNUMBER}}","x":0,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"日期：{{BILLDATE}}","x":100,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"供应商：{{ProvideName}}","x":0,"y":25,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"备注：{{REMARK}}","x":0,"y":32,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]},"detail":{"rowHeight":7,"titleHeight":8,"fontSize":9,"border":true,"columns":[{"field":"SNO","title":"序号","width":12,"align":"center","decimals":-1,"sum":false},{"field":"GoodCode","title":"货品编码","width":28,"align":"left","decimals":-1,"sum":false},{"field":"GoodName","title":"货品名称","width":46,"align":"left","decimals":-1,"sum":false},{"field":"GoodSpec","title":"规格","width":24,"align":"left","decimals":-1,"sum":false},{"field":"GoodUnit","title":"单位","width":14,"align":"center","decimals":-1,"sum":false},{"field":"NUMBER","title":"数量","width":20,"align":"right","decimals":2,"sum":true},{"field":"UNITPRICE","title":"单价","width":20,"align":"right","decimals":2,"sum":false},{"field":"SUMMONEY","title":"金额","width":26,"align":"right","decimals":2,"sum":true}]},"footer":{"height":22,"items":[{"type":"text","text":"制单人：{{BillMan}}","x":0,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"审核人：{{AuditMan}}","x":65,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"第{{#PAGE}}页 共{{#PAGES}}页","x":150,"y":2,"w":40,"h":6,"fontSize":9,"bold":false,"align":"right"},{"type":"text","text":"电话：{{公司电话}}  地址：{{公司地址}}","x":0,"y":9,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"{{公司备注信息}}","x":0,"y":15,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]}}')
INSERT INTO [dbo].[Report] ([ID], [GroupID], [ReportName], [isDefault], [isBasic], [MaxRow], [FillSpace], [isDelete], [ReportFile]) VALUES (2, 2, N'采购开单基本样式', 1, 1, 1, 0, 0, '{"format":"belq-report","version":1,"page":{"width":210,"height":297,"landscape":false,"margins":[10,10,10,10]},"header":{"height":40,"items":[{"type":"text","text":"{{表头公司名}}","x":0,"y":0,"w":190,"h":8,"fontSize":14,"bold":true,"align":"center"},{"type":"text","text":"采购开单","x":0,"y":9,"w":190,"h":7,"fontSize":12,"bold":true,"align":"center"},{"type":"text","text":"单据编号：{{BILLNUMBER}}","x":0,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"日期：{{BILLDATE}}","x":100,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"供应商：{{ProvideName}}","x":0,"y":25,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"仓库：{{STMNAME}}","x":100,"y":25,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"备注：{{REMARK}}","x":0,"y":32,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]},"detail":{"rowHeight":7,"titleHeight":8,"fontSize":9,"border":true,"columns":[{"field":"SNO","title":"序号","width":12,"align":"center","decimals":-1,"sum":false},{"field":"GoodCode","title":"货品编码","width":28,"align":"left","decimals":-1,"sum":false},{"field":"GoodName","title":"货品名称","width":46,"align":"left","decimals":-1,"sum":false},{"field":"GoodSpec","title":"规格","width":24,"align":"left","decimals":-1,"sum":false},{"field":"GoodUnit","title":"单位","width":14,"align":"center","decimals":-1,"sum":false},{"field":"NUMBER","title":"数量","width":20,"align":"right","decimals":2,"sum":true},{"field":"UNITPRICE","title":"单价","width":20,"align":"right","decimals":2,"sum":false},{"field":"CalMoney","title":"金额","width":26,"align":"right","decimals":2,"sum":true}]},"footer":{"height":22,"items":[{"type":"text","text":"制单人：{{BillMan}}","x":0,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"审核人：{{AuditMan}}","x":65,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"第{{#PAGE}}页 共{{#PAGES}}页","x":150,"y":2,"w":40,"h":6,"fontSize":9,"bold":false,"align":"right"},{"type":"text","text":"电话：{{公司电话}}  地址：{{公司地址}}","x":0,"y":9,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"{{公司备注信息}}","x":0,"y":15,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]}}')
INSERT INTO [dbo].[Report] ([ID], [GroupID], [ReportName], [isDefault], [isBasic], [MaxRow], [FillSpace], [isDelete], [ReportFile]) VALUES (3, 5, N'领料单基本样式', 1, 1, 1, 0, 0, '{"format":"belq-report","version":1,"page":{"width":210,"height":297,"landscape":false,"margins":[10,10,10,10]},"header":{"height":33,"items":[{"type":"text","text":"{{表头公司名}}","x":0,"y":0,"w":190,"h":8,"fontSize":14,"bold":true,"align":"center"},{"type":"text","text":"领料单","x":0,"y":9,"w":190,"h":7,"fontSize":12,"bold":true,"align":"center"},{"type":"text","text":"单据编号：{{BILLNUMBER}}","x":0,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"日期：{{BILLDATE}}","x":100,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"备注：{{REMARK}}","x":0,"y":25,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]},"detail":{"rowHeight":7,"titleHeight":8,"fontSize":9,"border":true,"columns":[{"field":"SNO","title":"序号","width":12,"align":"center","decimals":-1,"sum":false},{"field":"GoodCode","title":"货品编码","width":28,"align":"left","decimals":-1,"sum":false},{"field":"GoodName","title":"货品名称","width":46,"align":"left","decimals":-1,"sum":false},{"field":"GoodSpec","title":"规格","width":24,"align":"left","decimals":-1,"sum":false},{"field":"GoodUnit","title":"单位","width":14,"align":"center","decimals":-1,"sum":false},{"field":"NUMBER","title":"数量","width":20,"align":"right","decimals":2,"sum":true},{"field":"UNITPRICE","title":"单价","width":20,"align":"right","decimals":2,"sum":false},{"field":"SUMMONEY","title":"金额","width":26,"align":"right","decimals":2,"sum":true}]},"footer":{"height":22,"items":[{"type":"text","text":"制单人：{{BillMan}}","x":0,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"审核人：{{AuditMan}}","x":65,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"第{{#PAGE}}页 共{{#PAGES}}页","x":150,"y":2,"w":40,"h":6,"fontSize":9,"bold":false,"align":"right"},{"type":"text","text":"电话：{{公司电话}}  地址：{{公司地址}}","x":0,"y":9,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"{{公司备注信息}}","x":0,"y":15,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]}}')
INSERT INTO [dbo].[Report] ([ID], [GroupID], [ReportName], [isDefault], [isBasic], [MaxRow], [FillSpace], [isDelete], [ReportFile]) VALUES (4, 6, N'退料单基本样式', 1, 1, 1, 0, 0, '{"format":"belq-report","version":1,"page":{"width":210,"height":297,"landscape":false,"margins":[10,10,10,10]},"header":{"height":33,"items":[{"type":"text","text":"{{表头公司名}}","x":0,"y":0,"w":190,"h":8,"fontSize":14,"bold":true,"align":"center"},{"type":"text","text":"退料单","x":0,"y":9,"w":190,"h":7,"fontSize":12,"bold":true,"align":"center"},{"type":"text","text":"单据编号：{{BILLNUMBER}}","x":0,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"日期：{{BILLDATE}}","x":100,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"备注：{{REMARK}}","x":0,"y":25,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]},"detail":{"rowHeight":7,"titleHeight":8,"fontSize":9,"border":true,"columns":[{"field":"SNO","title":"序号","width":12,"align":"center","decimals":-1,"sum":false},{"field":"GoodCode","title":"货品编码","width":28,"align":"left","decimals":-1,"sum":false},{"field":"GoodName","title":"货品名称","width":46,"align":"left","decimals":-1,"sum":false},{"field":"GoodSpec","title":"规格","width":24,"align":"left","decimals":-1,"sum":false},{"field":"GoodUnit","title":"单位","width":14,"align":"center","decimals":-1,"sum":false},{"field":"NUMBER","title":"数量","width":20,"align":"right","decimals":2,"sum":true},{"field":"UNITPRICE","title":"单价","width":20,"align":"right","decimals":2,"sum":false},{"field":"SUMMONEY","title":"金额","width":26,"align":"right","decimals":2,"sum":true}]},"footer":{"height":22,"items":[{"type":"text","text":"制单人：{{BillMan}}","x":0,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"审核人：{{AuditMan}}","x":65,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"第{{#PAGE}}页 共{{#PAGES}}页","x":150,"y":2,"w":40,"h":6,"fontSize":9,"bold":false,"align":"right"},{"type":"text","text":"电话：{{公司电话}}  地址：{{公司地址}}","x":0,"y":9,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"{{公司备注信息}}","x":0,"y":15,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]}}')
INSERT INTO [dbo].[Report] ([ID], [GroupID], [ReportName], [isDefault], [isBasic], [MaxRow], [FillSpace], [isDelete], [ReportFile]) VALUES (5, 7, N'其他入库单基本样式', 1, 1, 1, 0, 0, '{"format":"belq-report","version":1,"page":{"width":210,"height":297,"landscape":false,"margins":[10,10,10,10]},"header":{"height":33,"items":[{"type":"text","text":"{{表头公司名}}","x":0,"y":0,"w":190,"h":8,"fontSize":14,"bold":true,"align":"center"},{"type":"text","text":"其他入库单","x":0,"y":9,"w":190,"h":7,"fontSize":12,"bold":true,"align":"center"},{"type":"text","text":"单据编号：{{BILLNUMBER}}","x":0,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"日期：{{BILLDATE}}","x":100,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"备注：{{REMARK}}","x":0,"y":25,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]},"detail":{"rowHeight":7,"titleHeight":8,"fontSize":9,"border":true,"columns":[{"field":"SNO","title":"序号","width":12,"align":"center","decimals":-1,"sum":false},{"field":"GoodCode","title":"货品编码","width":28,"align":"left","decimals":-1,"sum":false},{"field":"GoodName","title":"货品名称","width":46,"align":"left","decimals":-1,"sum":false},{"field":"GoodSpec","title":"规格","width":24,"align":"left","decimals":-1,"sum":false},{"field":"GoodUnit","title":"单位","width":14,"align":"center","decimals":-1,"sum":false},{"field":"NUMBER","title":"数量","width":20,"align":"right","decimals":2,"sum":true},{"field":"UNITPRICE","title":"单价","width":20,"align":"right","decimals":2,"sum":false},{"field":"SUMMONEY","title":"金额","width":26,"align":"right","decimals":2,"sum":true}]},"footer":{"height":22,"items":[{"type":"text","text":"制单人：{{BillMan}}","x":0,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"审核人：{{AuditMan}}","x":65,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"第{{#PAGE}}页 共{{#PAGES}}页","x":150,"y":2,"w":40,"h":6,"fontSize":9,"bold":false,"align":"right"},{"type":"text","text":"电话：{{公司电话}}  地址：{{公司地址}}","x":0,"y":9,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"{{公司备注信息}}","x":0,"y":15,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]}}')
INSERT INTO [dbo].[Report] ([ID], [GroupID], [ReportName], [isDefault], [isBasic], [MaxRow], [FillSpace], [isDelete], [ReportFile]) VALUES (6, 8, N'其他出库单基本样式', 1, 1, 1, 0, 0, '{"format":"belq-report","version":1,"page":{"width":210,"height":297,"landscape":false,"margins":[10,10,10,10]},"header":{"height":33,"items":[{"type":"text","text":"{{表头公司名}}","x":0,"y":0,"w":190,"h":8,"fontSize":14,"bold":true,"align":"center"},{"type":"text","text":"其他出库单","x":0,"y":9,"w":190,"h":7,"fontSize":12,"bold":true,"align":"center"},{"type":"text","text":"单据编号：{{BILLNUMBER}}","x":0,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"日期：{{BILLDATE}}","x":100,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"备注：{{REMARK}}","x":0,"y":25,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]},"detail":{"rowHeight":7,"titleHeight":8,"fontSize":9,"border":true,"columns":[{"field":"SNO","title":"序号","width":12,"align":"center","decimals":-1,"sum":false},{"field":"GoodCode","title":"货品编码","width":28,"align":"left","decimals":-1,"sum":false},{"field":"GoodName","title":"货品名称","width":46,"align":"left","decimals":-1,"sum":false},{"field":"GoodSpec","title":"规格","width":24,"align":"left","decimals":-1,"sum":false},{"field":"GoodUnit","title":"单位","width":14,"align":"center","decimals":-1,"sum":false},{"field":"NUMBER","title":"数量","width":20,"align":"right","decimals":2,"sum":true},{"field":"UNITPRICE","title":"单价","width":20,"align":"right","decimals":2,"sum":false},{"field":"SUMMONEY","title":"金额","width":26,"align":"right","decimals":2,"sum":true}]},"footer":{"height":22,"items":[{"type":"text","text":"制单人：{{BillMan}}","x":0,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"审核人：{{AuditMan}}","x":65,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"第{{#PAGE}}页 共{{#PAGES}}页","x":150,"y":2,"w":40,"h":6,"fontSize":9,"bold":false,"align":"right"},{"type":"text","text":"电话：{{公司电话}}  地址：{{公司地址}}","x":0,"y":9,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"{{公司备注信息}}","x":0,"y":15,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]}}')
INSERT INTO [dbo].[Report] ([ID], [GroupID], [ReportName], [isDefault], [isBasic], [MaxRow], [FillSpace], [isDelete], [ReportFile]) VALUES (7, 9, N'产品进仓单基本样式', 1, 1, 1, 0, 0, '{"format":"belq-report","version":1,"page":{"width":210,"height":297,"landscape":false,"margins":[10,10,10,10]},"header":{"height":33,"items":[{"type":"text","text":"{{表头公司名}}","x":0,"y":0,"w":190,"h":8,"fontSize":14,"bold":true,"align":"center"},{"type":"text","text":"产品进仓单","x":0,"y":9,"w":190,"h":7,"fontSize":12,"bold":true,"align":"center"},{"type":"text","text":"单据编号：{{BILLNUMBER}}","x":0,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"日期：{{BILLDATE}}","x":100,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"备注：{{REMARK}}","x":0,"y":25,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]},"detail":{"rowHeight":7,"titleHeight":8,"fontSize":9,"border":true,"columns":[{"field":"SNO","title":"序号","width":12,"align":"center","decimals":-1,"sum":false},{"field":"GoodCode","title":"货品编码","width":28,"align":"left","decimals":-1,"sum":false},{"field":"GoodName","title":"货品名称","width":46,"align":"left","decimals":-1,"sum":false},{"field":"GoodSpec","title":"规格","width":24,"align":"left","decimals":-1,"sum":false},{"field":"GoodUnit","title":"单位","width":14,"align":"center","decimals":-1,"sum":false},{"field":"NUMBER","title":"数量","width":20,"align":"right","decimals":2,"sum":true},{"field":"UNITPRICE","title":"单价","width":20,"align":"right","decimals":2,"sum":false},{"field":"SUMONEY","title":"金额","width":26,"align":"right","decimals":2,"sum":true}]},"footer":{"height":22,"items":[{"type":"text","text":"制单人：{{BillMan}}","x":0,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"审核人：{{AuditMan}}","x":65,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"第{{#PAGE}}页 共{{#PAGES}}页","x":150,"y":2,"w":40,"h":6,"fontSize":9,"bold":false,"align":"right"},{"type":"text","text":"电话：{{公司电话}}  地址：{{公司地址}}","x":0,"y":9,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"{{公司备注信息}}","x":0,"y":15,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]}}')
INSERT INTO [dbo].[Report] ([ID], [GroupID], [ReportName], [isDefault], [isBasic], [MaxRow], [FillSpace], [isDelete], [ReportFile]) VALUES (8, 10, N'采购退货单基本样式', 1, 1, 1, 0, 0, '{"format":"belq-report","version":1,"page":{"width":210,"height":297,"landscape":false,"margins":[10,10,10,10]},"header":{"height":40,"items":[{"type":"text","text":"{{表头公司名}}","x":0,"y":0,"w":190,"h":8,"fontSize":14,"bold":true,"align":"center"},{"type":"text","text":"采购退货单","x":0,"y":9,"w":190,"h":7,"fontSize":12,"bold":true,"align":"center"},{"type":"text","text":"单据编号：{{BILLNUMBER}}","x":0,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"日期：{{BILLDATE}}","x":100,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"供应商：{{ProvideName}}","x":0,"y":25,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"仓库：{{STMNAME}}","x":100,"y":25,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"备注：{{REMARK}}","x":0,"y":32,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]},"detail":{"rowHeight":7,"titleHeight":8,"fontSize":9,"border":true,"columns":[{"field":"SNO","title":"序号","width":12,"align":"center","decimals":-1,"sum":false},{"field":"GoodCode","title":"货品编码","width":28,"align":"left","decimals":-1,"sum":false},{"field":"GoodName","title":"货品名称","width":46,"align":"left","decimals":-1,"sum":false},{"field":"GoodSpec","title":"规格","width":24,"align":"left","decimals":-1,"sum":false},{"field":"GoodUnit","title":"单位","width":14,"align":"center","decimals":-1,"sum":false},{"field":"NUMBER","title":"数量","width":20,"align":"right","decimals":2,"sum":true},{"field":"UNITPRICE","title":"单价","width":20,"align":"right","decimals":2,"sum":false}]},"footer":{"height":22,"items":[{"type":"text","text":"制单人：{{BillMan}}","x":0,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"审核人：{{AuditMan}}","x":65,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"第{{#PAGE}}页 共{{#PAGES}}页","x":150,"y":2,"w":40,"h":6,"fontSize":9,"bold":false,"align":"right"},{"type":"text","text":"电话：{{公司电话}}  地址：{{公司地址}}","x":0,"y":9,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"{{公司备注信息}}","x":0,"y":15,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]}}')
INSERT INTO [dbo].[Report] ([ID], [GroupID], [ReportName], [isDefault], [isBasic], [MaxRow], [FillSpace], [isDelete], [ReportFile]) VALUES (9, 11, N'库存调价单基本样式', 1, 1, 1, 0, 0, '{"format":"belq-report","version":1,"page":{"width":210,"height":297,"landscape":false,"margins":[10,10,10,10]},"header":{"height":33,"items":[{"type":"text","text":"{{表头公司名}}","x":0,"y":0,"w":190,"h":8,"fontSize":14,"bold":true,"align":"center"},{"type":"text","text":"库存调价单","x":0,"y":9,"w":190,"h":7,"fontSize":12,"bold":true,"align":"center"},{"type":"text","text":"单据编号：{{BILLNUMBER}}","x":0,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"日期：{{BILLDATE}}","x":100,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"备注：{{REMARK}}","x":0,"y":25,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]},"detail":{"rowHeight":7,"titleHeight":8,"fontSize":9,"border":true,"columns":[{"field":"SNO","title":"序号","width":12,"align":"center","decimals":-1,"sum":false},{"field":"GoodCode","title":"货品编码","width":28,"align":"left","decimals":-1,"sum":false},{"field":"GoodName","title":"货品名称","width":46,"align":"left","decimals":-1,"sum":false},{"field":"GoodSpec","title":"规格","width":24,"align":"left","decimals":-1,"sum":false},{"field":"GoodUnit","title":"单位","width":14,"align":"center","decimals":-1,"sum":false},{"field":"NUMBER","title":"数量","width":20,"align":"right","decimals":2,"sum":true},{"field":"UNITPRICE","title":"单价","width":20,"align":"right","decimals":2,"sum":false},{"field":"SUMONEY","title":"金额","width":26,"align":"right","decimals":2,"sum":true}]},"footer":{"height":22,"items":[{"type":"text","text":"制单人：{{BillMan}}","x":0,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"审核人：{{AuditMan}}","x":65,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"第{{#PAGE}}页 共{{#PAGES}}页","x":150,"y":2,"w":40,"h":6,"fontSize":9,"bold":false,"align":"right"},{"type":"text","text":"电话：{{公司电话}}  地址：{{公司地址}}","x":0,"y":9,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"{{公司备注信息}}","x":0,"y":15,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]}}')
INSERT INTO [dbo].[Report] ([ID], [GroupID], [ReportName], [isDefault], [isBasic], [MaxRow], [FillSpace], [isDelete], [ReportFile]) VALUES (10, 12, N'库存调拨单基本样式', 1, 1, 1, 0, 0, '{"format":"belq-report","version":1,"page":{"width":210,"height":297,"landscape":false,"margins":[10,10,10,10]},"header":{"height":33,"items":[{"type":"text","text":"{{表头公司名}}","x":0,"y":0,"w":190,"h":8,"fontSize":14,"bold":true,"align":"center"},{"type":"text","text":"库存调拨单","x":0,"y":9,"w":190,"h":7,"fontSize":12,"bold":true,"align":"center"},{"type":"text","text":"单据编号：{{BILLNUMBER}}","x":0,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"日期：{{BILLDATE}}","x":100,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"备注：{{REMARK}}","x":0,"y":25,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]},"detail":{"rowHeight":7,"titleHeight":8,"fontSize":9,"border":true,"columns":[{"field":"SNO","title":"序号","width":12,"align":"center","decimals":-1,"sum":false},{"field":"GoodCode","title":"货品编码","width":28,"align":"left","decimals":-1,"sum":false},{"field":"GoodName","title":"货品名称","width":46,"align":"left","decimals":-1,"sum":false},{"field":"GoodSpec","title":"规格","width":24,"align":"left","decimals":-1,"sum":false},{"field":"GoodUnit","title":"单位","width":14,"align":"center","decimals":-1,"sum":false},{"field":"NUMBER","title":"数量","width":20,"align":"right","decimals":2,"sum":true},{"field":"UNITPRICE","title":"单价","width":20,"align":"right","decimals":2,"sum":false},{"field":"SUMMONEY","title":"金额","width":26,"align":"right","decimals":2,"sum":true}]},"footer":{"height":22,"items":[{"type":"text","text":"制单人：{{BillMan}}","x":0,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"审核人：{{AuditMan}}","x":65,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"第{{#PAGE}}页 共{{#PAGES}}页","x":150,"y":2,"w":40,"h":6,"fontSize":9,"bold":false,"align":"right"},{"type":"text","text":"电话：{{公司电话}}  地址：{{公司地址}}","x":0,"y":9,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"{{公司备注信息}}","x":0,"y":15,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]}}')
INSERT INTO [dbo].[Report] ([ID], [GroupID], [ReportName], [isDefault], [isBasic], [MaxRow], [FillSpace], [isDelete], [ReportFile]) VALUES (11, 13, N'库存盘点单基本样式', 1, 1, 1, 0, 0, '{"format":"belq-report","version":1,"page":{"width":210,"height":297,"landscape":false,"margins":[10,10,10,10]},"header":{"height":33,"items":[{"type":"text","text":"{{表头公司名}}","x":0,"y":0,"w":190,"h":8,"fontSize":14,"bold":true,"align":"center"},{"type":"text","text":"库存盘点单","x":0,"y":9,"w":190,"h":7,"fontSize":12,"bold":true,"align":"center"},{"type":"text","text":"单据编号：{{BILLNUMBER}}","x":0,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"日期：{{BILLDATE}}","x":100,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"备注：{{REMARK}}","x":0,"y":25,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]},"detail":{"rowHeight":7,"titleHeight":8,"fontSize":9,"border":true,"columns":[{"field":"SNO","title":"序号","width":12,"align":"center","decimals":-1,"sum":false},{"field":"GoodCode","title":"货品编码","width":28,"align":"left","decimals":-1,"sum":false},{"field":"GoodName","title":"货品名称","width":46,"align":"left","decimals":-1,"sum":false},{"field":"GoodSpec","title":"规格","width":24,"align":"left","decimals":-1,"sum":false},{"field":"GoodUnit","title":"单位","width":14,"align":"center","decimals":-1,"sum":false},{"field":"NUMBER","title":"数量","width":20,"align":"right","decimals":2,"sum":true},{"field":"UNITPRICE","title":"单价","width":20,"align":"right","decimals":2,"sum":false},{"field":"SUMMONEY","title":"金额","width":26,"align":"right","decimals":2,"sum":true}]},"footer":{"height":22,"items":[{"type":"text","text":"制单人：{{BillMan}}","x":0,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"审核人：{{AuditMan}}","x":65,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"第{{#PAGE}}页 共{{#PAGES}}页","x":150,"y":2,"w":40,"h":6,"fontSize":9,"bold":false,"align":"right"},{"type":"text","text":"电话：{{公司电话}}  地址：{{公司地址}}","x":0,"y":9,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"{{公司备注信息}}","x":0,"y":15,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]}}')
INSERT INTO [dbo].[Report] ([ID], [GroupID], [ReportName], [isDefault], [isBasic], [MaxRow], [FillSpace], [isDelete], [ReportFile]) VALUES (12, 14, N'销售开单基本样式', 1, 1, 1, 0, 0, '{"format":"belq-report","version":1,"page":{"width":210,"height":297,"landscape":false,"margins":[10,10,10,10]},"header":{"height":40,"items":[{"type":"text","text":"{{表头公司名}}","x":0,"y":0,"w":190,"h":8,"fontSize":14,"bold":true,"align":"center"},{"type":"text","text":"销售开单","x":0,"y":9,"w":190,"h":7,"fontSize":12,"bold":true,"align":"center"},{"type":"text","text":"单据编号：{{BILLNUMBER}}","x":0,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"日期：{{BILLDATE}}","x":100,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"客户：{{ProvideName}}","x":0,"y":25,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"仓库：{{STMNAME}}","x":100,"y":25,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"备注：{{REMARK}}","x":0,"y":32,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]},"detail":{"rowHeight":7,"titleHeight":8,"fontSize":9,"border":true,"columns":[{"field":"SNO","title":"序号","width":12,"align":"center","decimals":-1,"sum":false},{"field":"GoodCode","title":"货品编码","width":28,"align":"left","decimals":-1,"sum":false},{"field":"GoodName","title":"货品名称","width":46,"align":"left","decimals":-1,"sum":false},{"field":"GoodSpec","title":"规格","width":24,"align":"left","decimals":-1,"sum":false},{"field":"GoodUnit","title":"单位","width":14,"align":"center","decimals":-1,"sum":false},{"field":"NUMBER","title":"数量","width":20,"align":"right","decimals":2,"sum":true},{"field":"UNITPRICE","title":"单价","width":20,"align":"right","decimals":2,"sum":false},{"field":"AFDISCOUNTMONEY","title":"金额","width":26,"align":"right","decimals":2,"sum":true}]},"footer":{"height":22,"items":[{"type":"text","text":"制单人：{{BillMan}}","x":0,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"审核人：{{AuditMan}}","x":65,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"第{{#PAGE}}页 共{{#PAGES}}页","x":150,"y":2,"w":40,"h":6,"fontSize":9,"bold":false,"align":"right"},{"type":"text","text":"电话：{{公司电话}}  地址：{{公司地址}}","x":0,"y":9,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"{{公司备注信息}}","x":0,"y":15,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]}}')
INSERT INTO [dbo].[Report] ([ID], [GroupID], [ReportName], [isDefault], [isBasic], [MaxRow], [FillSpace], [isDelete], [ReportFile]) VALUES (13, 15, N'销售订单基本样式', 1, 1, 1, 0, 0, '{"format":"belq-report","version":1,"page":{"width":210,"height":297,"landscape":false,"margins":[10,10,10,10]},"header":{"height":40,"items":[{"type":"text","text":"{{表头公司名}}","x":0,"y":0,"w":190,"h":8,"fontSize":14,"bold":true,"align":"center"},{"type":"text","text":"销售订单","x":0,"y":9,"w":190,"h":7,"fontSize":12,"bold":true,"align":"center"},{"type":"text","text":"单据编号：{{BILLNUMBER}}","x":0,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"日期：{{BILLDATE}}","x":100,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"客户：{{ProvideName}}","x":0,"y":25,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"备注：{{REMARK}}","x":0,"y":32,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]},"detail":{"rowHeight":7,"titleHeight":8,"fontSize":9,"border":true,"columns":[{"field":"SNO","title":"序号","width":12,"align":"center","decimals":-1,"sum":false},{"field":"GoodCode","title":"货品编码","width":28,"align":"left","decimals":-1,"sum":false},{"field":"GoodName","title":"货品名称","width":46,"align":"left","decimals":-1,"sum":false},{"field":"GoodSpec","title":"规格","width":24,"align":"left","decimals":-1,"sum":false},{"field":"GoodUnit","title":"单位","width":14,"align":"center","decimals":-1,"sum":false},{"field":"NUMBER","title":"数量","width":20,"align":"right","decimals":2,"sum":true},{"field":"UNITPRICE","title":"单价","width":20,"align":"right","decimals":2,"sum":false},{"field":"BEDISCOUNTMONEY","title":"金额","width":26,"align":"right","decimals":2,"sum":true}]},"footer":{"height":22,"items":[{"type":"text","text":"制单人：{{BillMan}}","x":0,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"审核人：{{AuditMan}}","x":65,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"第{{#PAGE}}页 共{{#PAGES}}页","x":150,"y":2,"w":40,"h":6,"fontSize":9,"bold":false,"align":"right"},{"type":"text","text":"电话：{{公司电话}}  地址：{{公司地址}}","x":0,"y":9,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"{{公司备注信息}}","x":0,"y":15,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]}}')
INSERT INTO [dbo].[Report] ([ID], [GroupID], [ReportName], [isDefault], [isBasic], [MaxRow], [FillSpace], [isDelete], [ReportFile]) VALUES (14, 16, N'销售退货单基本样式', 1, 1, 1, 0, 0, '{"format":"belq-report","version":1,"page":{"width":210,"height":297,"landscape":false,"margins":[10,10,10,10]},"header":{"height":40,"items":[{"type":"text","text":"{{表头公司名}}","x":0,"y":0,"w":190,"h":8,"fontSize":14,"bold":true,"align":"center"},{"type":"text","text":"销售退货单","x":0,"y":9,"w":190,"h":7,"fontSize":12,"bold":true,"align":"center"},{"type":"text","text":"单据编号：{{BILLNUMBER}}","x":0,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"日期：{{BILLDATE}}","x":100,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"客户：{{ProvideName}}","x":0,"y":25,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"仓库：{{STMNAME}}","x":100,"y":25,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"备注：{{REMARK}}","x":0,"y":32,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]},"detail":{"rowHeight":7,"titleHeight":8,"fontSize":9,"border":true,"columns":[{"field":"SNO","title":"序号","width":12,"align":"center","decimals":-1,"sum":false},{"field":"GoodCode","title":"货品编码","width":28,"align":"left","decimals":-1,"sum":false},{"field":"GoodName","title":"货品名称","width":46,"align":"left","decimals":-1,"sum":false},{"field":"GoodSpec","title":"规格","width":24,"align":"left","decimals":-1,"sum":false},{"field":"GoodUnit","title":"单位","width":14,"align":"center","decimals":-1,"sum":false},{"field":"NUMBER","title":"数量","width":20,"align":"right","decimals":2,"sum":true},{"field":"UNITPRICE","title":"单价","width":20,"align":"right","decimals":2,"sum":false},{"field":"AFDISCOUNTMONEY","title":"金额","width":26,"align":"right","decimals":2,"sum":true}]},"footer":{"height":22,"items":[{"type":"text","text":"制单人：{{BillMan}}","x":0,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"审核人：{{AuditMan}}","x":65,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"第{{#PAGE}}页 共{{#PAGES}}页","x":150,"y":2,"w":40,"h":6,"fontSize":9,"bold":false,"align":"right"},{"type":"text","text":"电话：{{公司电话}}  地址：{{公司地址}}","x":0,"y":9,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"{{公司备注信息}}","x":0,"y":15,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]}}')
INSERT INTO [dbo].[Report] ([ID], [GroupID], [ReportName], [isDefault], [isBasic], [MaxRow], [FillSpace], [isDelete], [ReportFile]) VALUES (15, 200, N'组装单基本样式', 1, 1, 1, 0, 0, '{"format":"belq-report","version":1,"page":{"width":210,"height":297,"landscape":false,"margins":[10,10,10,10]},"header":{"height":33,"items":[{"type":"text","text":"{{表头公司名}}","x":0,"y":0,"w":190,"h":8,"fontSize":14,"bold":true,"align":"center"},{"type":"text","text":"组装单","x":0,"y":9,"w":190,"h":7,"fontSize":12,"bold":true,"align":"center"},{"type":"text","text":"单据编号：{{BILLNUMBER}}","x":0,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"日期：{{BILLDATE}}","x":100,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"备注：{{REMARK}}","x":0,"y":25,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]},"detail":{"rowHeight":7,"titleHeight":8,"fontSize":9,"border":true,"columns":[{"field":"SNO","title":"序号","width":12,"align":"center","decimals":-1,"sum":false},{"field":"GoodCode","title":"货品编码","width":28,"align":"left","decimals":-1,"sum":false},{"field":"GoodName","title":"货品名称","width":46,"align":"left","decimals":-1,"sum":false},{"field":"GoodSpec","title":"规格","width":24,"align":"left","decimals":-1,"sum":false},{"field":"GoodUnit","title":"单位","width":14,"align":"center","decimals":-1,"sum":false},{"field":"NUMBER","title":"数量","width":20,"align":"right","decimals":2,"sum":true},{"field":"UNITPRICE","title":"单价","width":20,"align":"right","decimals":2,"sum":false},{"field":"SUMMONEY","title":"金额","width":26,"align":"right","decimals":2,"sum":true}]},"footer":{"height":22,"items":[{"type":"text","text":"制单人：{{BillMan}}","x":0,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"审核人：{{AuditMan}}","x":65,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"第{{#PAGE}}页 共{{#PAGES}}页","x":150,"y":2,"w":40,"h":6,"fontSize":9,"bold":false,"align":"right"},{"type":"text","text":"电话：{{公司电话}}  地址：{{公司地址}}","x":0,"y":9,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"{{公司备注信息}}","x":0,"y":15,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]}}')
INSERT INTO [dbo].[Report] ([ID], [GroupID], [ReportName], [isDefault], [isBasic], [MaxRow], [FillSpace], [isDelete], [ReportFile]) VALUES (16, 201, N'拆卸单基本样式', 1, 1, 1, 0, 0, '{"format":"belq-report","version":1,"page":{"width":210,"height":297,"landscape":false,"margins":[10,10,10,10]},"header":{"height":33,"items":[{"type":"text","text":"{{表头公司名}}","x":0,"y":0,"w":190,"h":8,"fontSize":14,"bold":true,"align":"center"},{"type":"text","text":"拆卸单","x":0,"y":9,"w":190,"h":7,"fontSize":12,"bold":true,"align":"center"},{"type":"text","text":"单据编号：{{BILLNUMBER}}","x":0,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"日期：{{BILLDATE}}","x":100,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"备注：{{REMARK}}","x":0,"y":25,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]},"detail":{"rowHeight":7,"titleHeight":8,"fontSize":9,"border":true,"columns":[{"field":"SNO","title":"序号","width":12,"align":"center","decimals":-1,"sum":false},{"field":"GoodCode","title":"货品编码","width":28,"align":"left","decimals":-1,"sum":false},{"field":"GoodName","title":"货品名称","width":46,"align":"left","decimals":-1,"sum":false},{"field":"GoodSpec","title":"规格","width":24,"align":"left","decimals":-1,"sum":false},{"field":"GoodUnit","title":"单位","width":14,"align":"center","decimals":-1,"sum":false},{"field":"NUMBER","title":"数量","width":20,"align":"right","decimals":2,"sum":true},{"field":"UNITPRICE","title":"单价","width":20,"align":"right","decimals":2,"sum":false},{"field":"SUMMONEY","title":"金额","width":26,"align":"right","decimals":2,"sum":true}]},"footer":{"height":22,"items":[{"type":"text","text":"制单人：{{BillMan}}","x":0,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"审核人：{{AuditMan}}","x":65,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"第{{#PAGE}}页 共{{#PAGES}}页","x":150,"y":2,"w":40,"h":6,"fontSize":9,"bold":false,"align":"right"},{"type":"text","text":"电话：{{公司电话}}  地址：{{公司地址}}","x":0,"y":9,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"{{公司备注信息}}","x":0,"y":15,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]}}')
INSERT INTO [dbo].[Report] ([ID], [GroupID], [ReportName], [isDefault], [isBasic], [MaxRow], [FillSpace], [isDelete], [ReportFile]) VALUES (17, 17, N'费用开支单基本样式', 1, 1, 1, 0, 0, '{"format":"belq-report","version":1,"page":{"width":210,"height":297,"landscape":false,"margins":[10,10,10,10]},"header":{"height":33,"items":[{"type":"text","text":"{{表头公司名}}","x":0,"y":0,"w":190,"h":8,"fontSize":14,"bold":true,"align":"center"},{"type":"text","text":"费用开支单","x":0,"y":9,"w":190,"h":7,"fontSize":12,"bold":true,"align":"center"},{"type":"text","text":"单据编号：{{BILLNUMBER}}","x":0,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"日期：{{BILLDATE}}","x":100,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"备注：{{REMARK}}","x":0,"y":25,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]},"detail":{"rowHeight":7,"titleHeight":8,"fontSize":9,"border":true,"columns":[{"field":"ACCOUNTCODE","title":"编码","width":30,"align":"left","decimals":-1,"sum":false},{"field":"ACCOUNTNAME","title":"名称","width":60,"align":"left","decimals":-1,"sum":false},{"field":"SUMMONEY","title":"金额","width":35,"align":"right","decimals":2,"sum":true},{"field":"REMARK","title":"备注","width":65,"align":"left","decimals":-1,"sum":false}]},"footer":{"height":22,"items":[{"type":"text","text":"制单人：{{BillMan}}","x":0,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"审核人：{{AuditMan}}","x":65,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"第{{#PAGE}}页 共{{#PAGES}}页","x":150,"y":2,"w":40,"h":6,"fontSize":9,"bold":false,"align":"right"},{"type":"text","text":"电话：{{公司电话}}  地址：{{公司地址}}","x":0,"y":9,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"{{公司备注信息}}","x":0,"y":15,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]}}')
INSERT INTO [dbo].[Report] ([ID], [GroupID], [ReportName], [isDefault], [isBasic], [MaxRow], [FillSpace], [isDelete], [ReportFile]) VALUES (18, 18, N'其他收入单基本样式', 1, 1, 1, 0, 0, '{"format":"belq-report","version":1,"page":{"width":210,"height":297,"landscape":false,"margins":[10,10,10,10]},"header":{"height":33,"items":[{"type":"text","text":"{{表头公司名}}","x":0,"y":0,"w":190,"h":8,"fontSize":14,"bold":true,"align":"center"},{"type":"text","text":"其他收入单","x":0,"y":9,"w":190,"h":7,"fontSize":12,"bold":true,"align":"center"},{"type":"text","text":"单据编号：{{BILLNUMBER}}","x":0,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"日期：{{BILLDATE}}","x":100,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"备注：{{REMARK}}","x":0,"y":25,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]},"detail":{"rowHeight":7,"titleHeight":8,"fontSize":9,"border":true,"columns":[{"field":"ACCOUNTCODE","title":"编码","width":30,"align":"left","decimals":-1,"sum":false},{"field":"ACCOUNTNAME","title":"名称","width":60,"align":"left","decimals":-1,"sum":false},{"field":"SUMMONEY","title":"金额","width":35,"align":"right","decimals":2,"sum":true},{"field":"REMARK","title":"备注","width":65,"align":"left","decimals":-1,"sum":false}]},"footer":{"height":22,"items":[{"type":"text","text":"制单人：{{BillMan}}","x":0,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"审核人：{{AuditMan}}","x":65,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"第{{#PAGE}}页 共{{#PAGES}}页","x":150,"y":2,"w":40,"h":6,"fontSize":9,"bold":false,"align":"right"},{"type":"text","text":"电话：{{公司电话}}  地址：{{公司地址}}","x":0,"y":9,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"{{公司备注信息}}","x":0,"y":15,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]}}')
INSERT INTO [dbo].[Report] ([ID], [GroupID], [ReportName], [isDefault], [isBasic], [MaxRow], [FillSpace], [isDelete], [ReportFile]) VALUES (19, 19, N'收款单基本样式', 1, 1, 1, 0, 0, '{"format":"belq-report","version":1,"page":{"width":210,"height":297,"landscape":false,"margins":[10,10,10,10]},"header":{"height":33,"items":[{"type":"text","text":"{{表头公司名}}","x":0,"y":0,"w":190,"h":8,"fontSize":14,"bold":true,"align":"center"},{"type":"text","text":"收款单","x":0,"y":9,"w":190,"h":7,"fontSize":12,"bold":true,"align":"center"},{"type":"text","text":"单据编号：{{BILLNUMBER}}","x":0,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"日期：{{BILLDATE}}","x":100,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"备注：{{REMARK}}","x":0,"y":25,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]},"detail":{"rowHeight":7,"titleHeight":8,"fontSize":9,"border":true,"columns":[{"field":"ACCOUNTCODE","title":"编码","width":30,"align":"left","decimals":-1,"sum":false},{"field":"ACCOUNTNAME","title":"名称","width":60,"align":"left","decimals":-1,"sum":false},{"field":"SUMMONEY","title":"金额","width":35,"align":"right","decimals":2,"sum":true},{"field":"REMARK","title":"备注","width":65,"align":"left","decimals":-1,"sum":false}]},"footer":{"height":22,"items":[{"type":"text","text":"制单人：{{BillMan}}","x":0,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"审核人：{{AuditMan}}","x":65,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"第{{#PAGE}}页 共{{#PAGES}}页","x":150,"y":2,"w":40,"h":6,"fontSize":9,"bold":false,"align":"right"},{"type":"text","text":"电话：{{公司电话}}  地址：{{公司地址}}","x":0,"y":9,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"{{公司备注信息}}","x":0,"y":15,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]}}')
INSERT INTO [dbo].[Report] ([ID], [GroupID], [ReportName], [isDefault], [isBasic], [MaxRow], [FillSpace], [isDelete], [ReportFile]) VALUES (20, 20, N'付款单基本样式', 1, 1, 1, 0, 0, '{"format":"belq-report","version":1,"page":{"width":210,"height":297,"landscape":false,"margins":[10,10,10,10]},"header":{"height":33,"items":[{"type":"text","text":"{{表头公司名}}","x":0,"y":0,"w":190,"h":8,"fontSize":14,"bold":true,"align":"center"},{"type":"text","text":"付款单","x":0,"y":9,"w":190,"h":7,"fontSize":12,"bold":true,"align":"center"},{"type":"text","text":"单据编号：{{BILLNUMBER}}","x":0,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"日期：{{BILLDATE}}","x":100,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"备注：{{REMARK}}","x":0,"y":25,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]},"detail":{"rowHeight":7,"titleHeight":8,"fontSize":9,"border":true,"columns":[{"field":"ACCOUNTCODE","title":"编码","width":30,"align":"left","decimals":-1,"sum":false},{"field":"ACCOUNTNAME","title":"名称","width":60,"align":"left","decimals":-1,"sum":false},{"field":"SUMMONEY","title":"金额","width":35,"align":"right","decimals":2,"sum":true},{"field":"REMARK","title":"备注","width":65,"align":"left","decimals":-1,"sum":false}]},"footer":{"height":22,"items":[{"type":"text","text":"制单人：{{BillMan}}","x":0,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"审核人：{{AuditMan}}","x":65,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"第{{#PAGE}}页 共{{#PAGES}}页","x":150,"y":2,"w":40,"h":6,"fontSize":9,"bold":false,"align":"right"},{"type":"text","text":"电话：{{公司电话}}  地址：{{公司地址}}","x":0,"y":9,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"{{公司备注信息}}","x":0,"y":15,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]}}')
SET IDENTITY_INSERT [dbo].[Report] OFF
GO
CREATE TABLE [dbo].[BEIM_AREA] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [AreaCode] [varchar] (30) NULL ,
 [AreaName] [nvarchar] (30) NULL ,
 [SPLSHT] [varchar] (50) NULL ,
 [BUILDPSN] [nvarchar] (50) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (50) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_BEIM_AREA] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[BEIM_WORKSHOP] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [WorkShopCode] [varchar] (30) NULL ,
 [WorkShopName] [nvarchar] (50) NULL ,
 [SPLSHT] [varchar] (50) NULL ,
 [BUILDPSN] [nvarchar] (50) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (50) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_BEIM_WORKSHOP] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[BEIM_InvoiceType] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [INVOICETYPE] [nvarchar] (50) NULL ,
 [BUILDPSN] [nvarchar] (50) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (50) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_BEIM_InvoiceType] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[BEIM_PAYMENTACCOUNT] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [GATHERINGPAYMENTACCOUNT] [nvarchar] (40) NULL ,
 [ACCOUNTCODE] [varchar] (30) NULL ,
 [isstop] [bit] NOT NULL DEFAULT (0) ,
 [BUILDPSN] [nvarchar] (50) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (50) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_BEIM_PAYMENTACCOUNT] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[BEIM_INCOMPAYSORT] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [INCOMEPAYOUTTYPENAME] [nvarchar] (50) NULL ,
 [INCOMEPAYOUTTYPECODE] [varchar] (30) NULL ,
 [BUILDPSN] [nvarchar] (50) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (50) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_BEIM_INCOMPAYSORT] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[BEIM_SAVEGOODTYPE] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [SAVEGOODTYPE] [nvarchar] (30) NULL ,
 [BUILDPSN] [nvarchar] (50) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (50) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_BEIM_SAVEGOODTYPE] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[BEIM_INOUTYPE] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [INOUTYPE] [nvarchar] (30) NULL ,
 [OUTSTORAGE] [bit] NOT NULL DEFAULT (0) ,
 [BUILDPSN] [nvarchar] (50) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (50) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_BEIM_INOUTYPE] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[BEIM_EXPENSEITEM] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [EXPENITEMNAME] [nvarchar] (50) NULL ,
 [BUILDPSN] [nvarchar] (50) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (50) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_BEIM_EXPENSEITEM] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[BEIM_OTHERINCOMEITM] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [OTHERINITMNAME] [nvarchar] (50) NULL ,
 [BUILDPSN] [nvarchar] (50) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (50) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_BEIM_OTHERINCOMEITM] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[BEIM_USERSTM] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [USERIDX] [int] NOT NULL ,
 [STORAGEIDX] [int] NOT NULL ,
 [BUILDPSN] [nvarchar] (50) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (50) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_BEIM_USERSTM] PRIMARY KEY CLUSTERED ([IDX]) ,
CONSTRAINT [IX_BEIM_USERSTM] UNIQUE ([USERIDX], [STORAGEIDX])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[BEIM_USERTRADEUNIT] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [USERIDX] [int] NOT NULL ,
 [TRADEUNITIDX] [int] NOT NULL ,
 [BUILDPSN] [nvarchar] (50) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (50) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_BEIM_USERTRADEUNIT] PRIMARY KEY CLUSTERED ([IDX]) ,
CONSTRAINT [IX_BEIM_USERTRADEUNIT] UNIQUE ([USERIDX], [TRADEUNITIDX])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[BEIM_ACCOUNTNSORT] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [ITEMSORTCODE] [varchar] (100) NOT NULL ,
 [SORTNAME] [nvarchar] (100) NULL ,
 [PAREANTIDX] [int] NULL DEFAULT (0) ,
 [LEVLE] [int] NULL DEFAULT (1) ,
 [SPLSHT] [varchar] (50) NULL ,
 [BUILDPSN] [nvarchar] (50) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (50) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_BEIM_ACCOUNTNSORT] PRIMARY KEY CLUSTERED ([IDX]) ,
CONSTRAINT [IX_BEIM_ACCOUNTNSORT_CODE] UNIQUE ([ITEMSORTCODE])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[BEIM_ACCOUNTITEM] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [ITEMNAME] [nvarchar] (100) NOT NULL ,
 [SORTIDX] [int] NOT NULL ,
 [SPLSHT] [varchar] (50) NULL ,
 [ITEMCODE] [varchar] (50) NULL ,
 [BUILDPSN] [nvarchar] (50) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (50) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_BEIM_ACCOUNTITEM] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
SET IDENTITY_INSERT [dbo].[BEIM_PAYMENTACCOUNT] ON
INSERT INTO [dbo].[BEIM_PAYMENTACCOUNT] ([IDX], [ACCOUNTCODE], [GATHERINGPAYMENTACCOUNT], [isstop], [BUILDPSN], [BUILDATE], [UPDATEDEGREE]) VALUES (1, N'001', N'现金', 0, N'admin', getdate(), 0)
INSERT INTO [dbo].[BEIM_PAYMENTACCOUNT] ([IDX], [ACCOUNTCODE], [GATHERINGPAYMENTACCOUNT], [isstop], [BUILDPSN], [BUILDATE], [UPDATEDEGREE]) VALUES (2, N'002', N'银行存款', 0, N'admin', getdate(), 0)
INSERT INTO [dbo].[BEIM_PAYMENTACCOUNT] ([IDX], [ACCOUNTCODE], [GATHERINGPAYMENTACCOUNT], [isstop], [BUILDPSN], [BUILDATE], [UPDATEDEGREE]) VALUES (3, N'003', N'其他货币资金', 0, N'admin', getdate(), 0)
SET IDENTITY_INSERT [dbo].[BEIM_PAYMENTACCOUNT] OFF
GO
SET IDENTITY_INSERT [dbo].[BEIM_ACCOUNTNSORT] ON
INSERT INTO [dbo].[BEIM_ACCOUNTNSORT] ([IDX], [ITEMSORTCODE], [SORTNAME], [PAREANTIDX], [LEVLE], [BUILDPSN], [BUILDATE], [UPDATEDEGREE]) VALUES (1, N'01', N'收入', 0, 1, N'admin', getdate(), 0)
INSERT INTO [dbo].[BEIM_ACCOUNTNSORT] ([IDX], [ITEMSORTCODE], [SORTNAME], [PAREANTIDX], [LEVLE], [BUILDPSN], [BUILDATE], [UPDATEDEGREE]) VALUES (2, N'0101', N'销售收入', 1, 2, N'admin', getdate(), 0)
INSERT INTO [dbo].[BEIM_ACCOUNTNSORT] ([IDX], [ITEMSORTCODE], [SORTNAME], [PAREANTIDX], [LEVLE], [BUILDPSN], [BUILDATE], [UPDATEDEGREE]) VALUES (3, N'0102', N'应收款收入', 1, 2, N'admin', getdate(), 0)
INSERT INTO [dbo].[BEIM_ACCOUNTNSORT] ([IDX], [ITEMSORTCODE], [SORTNAME], [PAREANTIDX], [LEVLE], [BUILDPSN], [BUILDATE], [UPDATEDEGREE]) VALUES (4, N'0103', N'其他收入', 1, 2, N'admin', getdate(), 0)
INSERT INTO [dbo].[BEIM_ACCOUNTNSORT] ([IDX], [ITEMSORTCODE], [SORTNAME], [PAREANTIDX], [LEVLE], [BUILDPSN], [BUILDATE], [UPDATEDEGREE]) VALUES (5, N'02', N'支出', 0, 1, N'admin', getdate(), 0)
INSERT INTO [dbo].[BEIM_ACCOUNTNSORT] ([IDX], [ITEMSORTCODE], [SORTNAME], [PAREANTIDX], [LEVLE], [BUILDPSN], [BUILDATE], [UPDATEDEGREE]) VALUES (6, N'0201', N'采购支出', 5, 2, N'admin', getdate(), 0)
INSERT INTO [dbo].[BEIM_ACCOUNTNSORT] ([IDX], [ITEMSORTCODE], [SORTNAME], [PAREANTIDX], [LEVLE], [BUILDPSN], [BUILDATE], [UPDATEDEGREE]) VALUES (7, N'0202', N'应付款支出', 5, 2, N'admin', getdate(), 0)
INSERT INTO [dbo].[BEIM_ACCOUNTNSORT] ([IDX], [ITEMSORTCODE], [SORTNAME], [PAREANTIDX], [LEVLE], [BUILDPSN], [BUILDATE], [UPDATEDEGREE]) VALUES (8, N'0203', N'费用支出', 5, 2, N'admin', getdate(), 0)
SET IDENTITY_INSERT [dbo].[BEIM_ACCOUNTNSORT] OFF
GO
SET IDENTITY_INSERT [dbo].[BEIM_ACCOUNTITEM] ON
INSERT INTO [dbo].[BEIM_ACCOUNTITEM] ([IDX], [ITEMNAME], [SORTIDX], [ITEMCODE], [BUILDPSN], [BUILDATE], [UPDATEDEGREE]) VALUES (59, N'销售收入', 2, N'010101', N'admin', getdate(), 0)
INSERT INTO [dbo].[BEIM_ACCOUNTITEM] ([IDX], [ITEMNAME], [SORTIDX], [ITEMCODE], [BUILDPSN], [BUILDATE], [UPDATEDEGREE]) VALUES (60, N'销售退货', 2, N'010102', N'admin', getdate(), 0)
INSERT INTO [dbo].[BEIM_ACCOUNTITEM] ([IDX], [ITEMNAME], [SORTIDX], [ITEMCODE], [BUILDPSN], [BUILDATE], [UPDATEDEGREE]) VALUES (61, N'收款', 3, N'010201', N'admin', getdate(), 0)
INSERT INTO [dbo].[BEIM_ACCOUNTITEM] ([IDX], [ITEMNAME], [SORTIDX], [ITEMCODE], [BUILDPSN], [BUILDATE], [UPDATEDEGREE]) VALUES (62, N'应收款增加', 3, N'010202', N'admin', getdate(), 0)
INSERT INTO [dbo].[BEIM_ACCOUNTITEM] ([IDX], [ITEMNAME], [SORTIDX], [ITEMCODE], [BUILDPSN], [BUILDATE], [UPDATEDEGREE]) VALUES (63, N'应收款减少', 3, N'010203', N'admin', getdate(), 0)
INSERT INTO [dbo].[BEIM_ACCOUNTITEM] ([IDX], [ITEMNAME], [SORTIDX], [ITEMCODE], [BUILDPSN], [BUILDATE], [UPDATEDEGREE]) VALUES (64, N'利息收入', 4, N'010301', N'admin', getdate(), 0)
INSERT INTO [dbo].[BEIM_ACCOUNTITEM] ([IDX], [ITEMNAME], [SORTIDX], [ITEMCODE], [BUILDPSN], [BUILDATE], [UPDATEDEGREE]) VALUES (65, N'其他收入', 4, N'010302', N'admin', getdate(), 0)
INSERT INTO [dbo].[BEIM_ACCOUNTITEM] ([IDX], [ITEMNAME], [SORTIDX], [ITEMCODE], [BUILDPSN], [BUILDATE], [UPDATEDEGREE]) VALUES (66, N'采购支出', 6, N'020101', N'admin', getdate(), 0)
INSERT INTO [dbo].[BEIM_ACCOUNTITEM] ([IDX], [ITEMNAME], [SORTIDX], [ITEMCODE], [BUILDPSN], [BUILDATE], [UPDATEDEGREE]) VALUES (67, N'采购退货', 6, N'020102', N'admin', getdate(), 0)
INSERT INTO [dbo].[BEIM_ACCOUNTITEM] ([IDX], [ITEMNAME], [SORTIDX], [ITEMCODE], [BUILDPSN], [BUILDATE], [UPDATEDEGREE]) VALUES (68, N'付款', 7, N'020201', N'admin', getdate(), 0)
INSERT INTO [dbo].[BEIM_ACCOUNTITEM] ([IDX], [ITEMNAME], [SORTIDX], [ITEMCODE], [BUILDPSN], [BUILDATE], [UPDATEDEGREE]) VALUES (69, N'应付款增加', 7, N'020202', N'admin', getdate(), 0)
INSERT INTO [dbo].[BEIM_ACCOUNTITEM] ([IDX], [ITEMNAME], [SORTIDX], [ITEMCODE], [BUILDPSN], [BUILDATE], [UPDATEDEGREE]) VALUES (70, N'应付款减少', 7, N'020203', N'admin', getdate(), 0)
INSERT INTO [dbo].[BEIM_ACCOUNTITEM] ([IDX], [ITEMNAME], [SORTIDX], [ITEMCODE], [BUILDPSN], [BUILDATE], [UPDATEDEGREE]) VALUES (71, N'办公费', 8, N'020301', N'admin', getdate(), 0)
INSERT INTO [dbo].[BEIM_ACCOUNTITEM] ([IDX], [ITEMNAME], [SORTIDX], [ITEMCODE], [BUILDPSN], [BUILDATE], [UPDATEDEGREE]) VALUES (72, N'差旅费', 8, N'020302', N'admin', getdate(), 0)
INSERT INTO [dbo].[BEIM_ACCOUNTITEM] ([IDX], [ITEMNAME], [SORTIDX], [ITEMCODE], [BUILDPSN], [BUILDATE], [UPDATEDEGREE]) VALUES (73, N'运输费', 8, N'020303', N'admin', getdate(), 0)
INSERT INTO [dbo].[BEIM_ACCOUNTITEM] ([IDX], [ITEMNAME], [SORTIDX], [ITEMCODE], [BUILDPSN], [BUILDATE], [UPDATEDEGREE]) VALUES (74, N'其他费用', 8, N'020304', N'admin', getdate(), 0)
SET IDENTITY_INSERT [dbo].[BEIM_ACCOUNTITEM] OFF
GO
SET IDENTITY_INSERT [dbo].[BEIM_InvoiceType] ON
INSERT INTO [dbo].[BEIM_InvoiceType] ([IDX], [INVOICETYPE], [BUILDPSN], [BUILDATE], [UPDATEDEGREE]) VALUES (1, N'收据', N'admin', getdate(), 0)
INSERT INTO [dbo].[BEIM_InvoiceType] ([IDX], [INVOICETYPE], [BUILDPSN], [BUILDATE], [UPDATEDEGREE]) VALUES (2, N'普通发票', N'admin', getdate(), 0)
INSERT INTO [dbo].[BEIM_InvoiceType] ([IDX], [INVOICETYPE], [BUILDPSN], [BUILDATE], [UPDATEDEGREE]) VALUES (3, N'增值税专用发票', N'admin', getdate(), 0)
SET IDENTITY_INSERT [dbo].[BEIM_InvoiceType] OFF
GO
SET IDENTITY_INSERT [dbo].[DEIM_BALANCEMODE] ON
INSERT INTO [dbo].[DEIM_BALANCEMODE] ([IDX], [BALANCEMODE], [BUILDPSN], [BUILDATE], [UPDATEDEGREE]) VALUES (1, N'现金', N'admin', getdate(), 0)
INSERT INTO [dbo].[DEIM_BALANCEMODE] ([IDX], [BALANCEMODE], [BUILDPSN], [BUILDATE], [UPDATEDEGREE]) VALUES (2, N'支票', N'admin', getdate(), 0)
INSERT INTO [dbo].[DEIM_BALANCEMODE] ([IDX], [BALANCEMODE], [BUILDPSN], [BUILDATE], [UPDATEDEGREE]) VALUES (3, N'电汇', N'admin', getdate(), 0)
INSERT INTO [dbo].[DEIM_BALANCEMODE] ([IDX], [BALANCEMODE], [BUILDPSN], [BUILDATE], [UPDATEDEGREE]) VALUES (4, N'银行汇票', N'admin', getdate(), 0)
SET IDENTITY_INSERT [dbo].[DEIM_BALANCEMODE] OFF
GO
CREATE TABLE [dbo].[DEIM_ACCOUNTINI] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [ACCOUNTIDX] [int] NOT NULL ,
 [SUMMONEY] [decimal] (18, 2) NULL DEFAULT (0) ,
 [AUDIT] [bit] NOT NULL DEFAULT (0) ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL DEFAULT (0) ,
 CONSTRAINT [PK_DEIM_ACCOUNTINI] PRIMARY KEY CLUSTERED ([IDX]) ,
CONSTRAINT [IX_DEIM_ACCOUNTINI] UNIQUE ([ACCOUNTIDX])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_SHOUDRECEVEINI] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [BOOKINDATE] [datetime] NULL ,
 [TRADEUNITIDX] [int] NOT NULL ,
 [ACCOUNTBALANCE] [decimal] (18, 2) NULL DEFAULT (0) ,
 [INVOICEBALANCE] [decimal] (18, 2) NULL DEFAULT (0) ,
 [AUDIT] [bit] NOT NULL DEFAULT (0) ,
 [AUDITPSN] [nvarchar] (20) NULL ,
 [BUILDATE] [datetime] NULL ,
 [BUILDPSN] [nvarchar] (20) NULL ,
 [UPDATEPSN] [nvarchar] (20) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL DEFAULT (0) ,
 [SORTIDX] [int] NULL ,
 [PINYING] [nvarchar] (20) NULL ,
 CONSTRAINT [PK_DEIM_SHOUDRECEVEINI] PRIMARY KEY CLUSTERED ([IDX]) ,
CONSTRAINT [IX_DEIM_SHOUDRECEVEINI] UNIQUE ([TRADEUNITIDX])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_OUGHTPAYINI] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [BOOKINDATE] [datetime] NULL ,
 [PROVIDERIDX] [int] NOT NULL ,
 [ACCOUNTSUM] [decimal] (18, 2) NULL DEFAULT (0) ,
 [BILLSUM] [decimal] (18, 2) NULL DEFAULT (0) ,
 [AUDITINGMAN] [nvarchar] (20) NULL ,
 [AUDITINGDATE] [datetime] NULL ,
 [AUDITING] [bit] NOT NULL DEFAULT (0) ,
 [SORTIDX] [int] NULL ,
 [PINYING] [nvarchar] (20) NULL ,
 CONSTRAINT [PK_DEIM_OUGHTPAYINI] PRIMARY KEY CLUSTERED ([IDX]) ,
CONSTRAINT [IX_DEIM_OUGHTPAYINI] UNIQUE ([PROVIDERIDX])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[YearClose] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [YEARNO] [int] NOT NULL ,
 [ENDDATE] [datetime] NOT NULL ,
 [CLOSEPSN] [nvarchar] (50) NULL ,
 [CLOSEDATE] [datetime] NULL ,
 CONSTRAINT [PK_YearClose] PRIMARY KEY CLUSTERED ([IDX]) ,
CONSTRAINT [IX_YearClose] UNIQUE ([YEARNO])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[GoodTemp] (
 [IDX] [int] NOT NULL ,
 [GoodCode] [nvarchar] (100) NULL ,
 [GoodName] [nvarchar] (100) NULL ,
 [GoodSpec] [nvarchar] (100) NULL ,
 [PinYinCode] [nvarchar] (100) NULL ,
 [TiaoMa] [nvarchar] (100) NULL ,
 [CostID] [nvarchar] (10) NULL ,
 [jqj] [nvarchar] (20) NULL ,
 [num] [nvarchar] (20) NULL ,
 [Unit] [nvarchar] (20) NULL ,
 [UnitIDX] [int] NULL ,
 [lsj] [nvarchar] (20) NULL ,
 [pfj] [nvarchar] (20) NULL ,
 [hyj] [nvarchar] (20) NULL ,
 [cxj] [nvarchar] (20) NULL ,
 CONSTRAINT [PK_GoodTemp] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_GoodTemp_GoodCode] ON [dbo].[GoodTemp]([GoodCode]) ON [PRIMARY]
GO
CREATE INDEX [IX_GoodTemp_TiaoMa] ON [dbo].[GoodTemp]([TiaoMa]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[STM_RIGHTTYPE] (
 [idx] [int] NOT NULL ,
 [OBJECTTYPECODE] [varchar] (50) NOT NULL ,
 [OBJECTTYPENAME] [nvarchar] (50) NOT NULL ,
 CONSTRAINT [PK_STM_RIGHTTYPE] PRIMARY KEY CLUSTERED ([idx])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[STM_RIGHTOBJECT] (
 [OBJECTIDX] [int] NOT NULL ,
 [TYPEIDX] [int] NOT NULL ,
 [ObjectCode] [varchar] (10) NOT NULL ,
 [OBJECTNAME] [nvarchar] (50) NOT NULL ,
 [LimitType] [int] NOT NULL DEFAULT (1023) ,
 CONSTRAINT [PK_STM_RIGHTOBJECT] PRIMARY KEY CLUSTERED ([OBJECTIDX])
) ON [PRIMARY]
GO
INSERT INTO [dbo].[STM_RIGHTTYPE] ([idx], [OBJECTTYPECODE], [OBJECTTYPENAME]) VALUES
 (1, '01', N'采购管理'),
 (2, '02', N'销售管理'),
 (3, '03', N'仓库管理'),
 (4, '04', N'资金管理'),
 (5, '05', N'查询统计'),
 (6, '06', N'基础数据'),
 (7, '07', N'系统管理'),
 (8, '08', N'帐套管理')
GO
INSERT INTO [dbo].[STM_RIGHTOBJECT] ([OBJECTIDX], [TYPEIDX], [ObjectCode], [OBJECTNAME], [LimitType]) VALUES
 (1, 1, '010001', N'采购订单', 1023),
 (2, 1, '010002', N'采购开单', 1023),
 (10, 1, '010010', N'采购退货', 1023),
 (15, 2, '020015', N'销售订单', 1023),
 (14, 2, '020014', N'销售开单', 1023),
 (16, 2, '020016', N'销售退货', 1023),
 (5, 3, '030005', N'领料单', 1023),
 (6, 3, '030006', N'退料单', 1023),
 (7, 3, '030007', N'其它收货', 1023),
 (8, 3, '030008', N'其它发货', 1023),
 (9, 3, '030009', N'产品进仓', 1023),
 (11, 3, '030011', N'库存调价', 1023),
 (12, 3, '030012', N'库存调拨', 1023),
 (13, 3, '030013', N'库存盘点', 1023),
 (208, 3, '030208', N'组装单', 1023),
 (209, 3, '030209', N'拆卸单', 1023),
 (17, 4, '040017', N'收款单', 1023),
 (18, 4, '040018', N'付款单', 1023),
 (19, 4, '040019', N'费用开支', 1023),
 (20, 4, '040020', N'其他收入', 1023),
 (21, 4, '040021', N'银行存取款', 1023),
 (51, 4, '040051', N'资金增加', 1023),
 (52, 4, '040052', N'资金减少', 1023),
 (53, 4, '040053', N'应收款增加', 1023),
 (54, 4, '040054', N'应收款减少', 1023),
 (55, 4, '040055', N'应付款增加', 1023),
 (56, 4, '040056', N'应付款减少', 1023),
 (23, 5, '050023', N'采购订单汇总_按单位', 57),
 (25, 5, '050025', N'采购开单汇总_按单位', 57),
 (27, 5, '050027', N'采购订单汇总_按货品', 57),
 (28, 5, '050028', N'采购订单执行状况表', 57),
 (29, 5, '050029', N'采购开单汇总_按货品', 57),
 (30, 5, '050030', N'采购开单明细', 57),
 (31, 5, '050031', N'采购退货汇总_按单位', 57),
 (33, 5, '050033', N'采购退货汇总_按货品', 57),
 (34, 5, '050034', N'采购退货明细', 57),
 (35, 5, '050035', N'销售订单汇总_按单位', 57),
 (37, 5, '050037', N'销售开单汇总_按单位', 57),
 (39, 5, '050039', N'销售订单汇总_按货品', 57),
 (40, 5, '050040', N'销售订单执行状况表', 57),
 (41, 5, '050041', N'销售开单汇总_按货品', 57),
 (42, 5, '050042', N'销售开单明细', 57),
 (43, 5, '050043', N'销售退货汇总_按单位', 57),
 (45, 5, '050045', N'销售退货汇总_按货品', 57),
 (46, 5, '050046', N'销售退货明细', 57),
 (151, 5, '050151', N'领料汇总_按仓库', 57),
 (153, 5, '050153', N'领料汇总_按货品', 57),
 (154, 5, '050154', N'领料明细', 57),
 (155, 5, '050155', N'退料汇总_按仓库', 57),
 (157, 5, '050157', N'退料汇总_按货品', 57),
 (158, 5, '050158', N'退料明细', 57),
 (159, 5, '050159', N'其它收货汇总_按仓库', 57),
 (161, 5, '050161', N'其它收货汇总_按货品', 57),
 (162, 5, '050162', N'其它收货明细', 57),
 (163, 5, '050163', N'其它发货汇总_按仓库', 57),
 (165, 5, '050165', N'其它发货汇总_按货品', 57),
 (166, 5, '050166', N'其它发货明细', 57),
 (167, 5, '050167', N'产品进仓汇总', 57),
 (168, 5, '050168', N'产品进仓库明细', 57),
 (169, 5, '050169', N'库存调拨汇总', 57),
 (170, 5, '050170', N'库存调拨明细', 57),
 (171, 5, '050171', N'库存盘点汇总', 57),
 (172, 5, '050172', N'库存盘点明细', 57),
 (173, 5, '050173', N'库存调价汇总', 57),
 (174, 5, '050174', N'库存调价明细', 57),
 (193, 5, '050193', N'流水账查询', 57),
 (898, 5, '050898', N'货品批次明细', 57),
 (899, 5, '050899', N'货品批次汇总', 57),
 (996, 5, '050996', N'拆卸单明细', 57),
 (997, 5, '050997', N'拆卸单货品汇总查询', 57),
 (998, 5, '050998', N'组装单明细', 57),
 (999, 5, '050999', N'组装单货品汇总查询', 57),
 (47, 5, '050047', N'客户销售排行', 57),
 (49, 5, '050049', N'单品销售分析', 57),
 (50, 5, '050050', N'业务员销售排行', 57),
 (175, 5, '050175', N'应收应付余额', 57),
 (176, 5, '050176', N'库存汇总', 57),
 (177, 5, '050177', N'收入汇总', 57),
 (178, 5, '050178', N'收入明细', 57),
 (179, 5, '050179', N'支出汇总', 57),
 (180, 5, '050180', N'支出明细', 57),
 (181, 5, '050181', N'现金银行汇总', 57),
 (182, 5, '050182', N'现金银行明细', 57),
 (183, 5, '050183', N'业务员毛利汇总', 57),
 (184, 5, '050184', N'业务员毛利明细', 57),
 (185, 5, '050185', N'货品毛利汇总', 57),
 (186, 5, '050186', N'货品毛利明细', 57),
 (187, 5, '050187', N'单位毛利汇总', 57),
 (188, 5, '050188', N'销售毛利明细', 57),
 (190, 5, '050190', N'库存查询导出', 57),
 (191, 5, '050191', N'出入库查询', 57),
 (204, 5, '050204', N'收款汇总', 57),
 (205, 5, '050205', N'收款明细', 57),
 (206, 5, '050206', N'付款汇总', 57),
 (207, 5, '050207', N'付款明细', 57),
 (230, 5, '050230', N'分仓库存', 57),
 (231, 5, '050231', N'单据收款查询', 57),
 (232, 5, '050232', N'经营状况', 57),
 (233, 5, '050233', N'库存报警', 57),
 (502, 5, '050502', N'货品出入库明细', 57),
 (210, 5, '050210', N'待处理单据', 57),
 (211, 3, '030211', N'组装拆卸清单', 63),
 (234, 6, '060234', N'货品', 63),
 (235, 6, '060235', N'往来单位', 63),
 (236, 6, '060236', N'仓库', 63),
 (237, 6, '060237', N'计量单位', 63),
 (238, 6, '060238', N'员工', 63),
 (239, 6, '060239', N'车间', 63),
 (240, 6, '060240', N'发票类型', 63),
 (241, 6, '060241', N'结算方式', 63),
 (242, 6, '060242', N'收付款帐户', 63),
 (243, 6, '060243', N'收入支出项目', 63),
 (244, 6, '060244', N'地区', 63),
 (245, 6, '060245', N'部门', 63),
 (223, 6, '060223', N'资料导入', 7),
 (212, 7, '070212', N'用户管理', 7),
 (213, 7, '070213', N'用户组模块授权', 7),
 (214, 7, '070214', N'操作员权限管理', 7),
 (215, 7, '070215', N'基本信息授权', 7),
 (216, 7, '070216', N'系统单据配置', 7),
 (217, 7, '070217', N'用户单价配置', 7),
 (219, 7, '070219', N'数据备份', 1),
 (220, 7, '070220', N'数据恢复', 1),
 (246, 7, '070246', N'SQL执行器', 1),
 (224, 8, '080224', N'开帐', 7),
 (225, 8, '080225', N'月结', 7),
 (226, 8, '080226', N'应收初始化', 7),
 (227, 8, '080227', N'应付初始化', 7),
 (229, 8, '080229', N'资金初始化', 7)
GO
CREATE TABLE [dbo].[STM_MENUFORM] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [FRMNAME] [varchar] (30) NOT NULL ,
 [FRMCAP] [nvarchar] (30) NOT NULL ,
 [ORDERNO] [int] NOT NULL ,
 CONSTRAINT [PK_STM_MENUFORM] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[STM_USRGRPFORM] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [USERGROUPIDX] [int] NOT NULL ,
 [MENUFRMORDER] [int] NOT NULL ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 CONSTRAINT [PK_STM_USRGRPFORM] PRIMARY KEY CLUSTERED ([IDX]) ,
CONSTRAINT [IX_STM_USRGRPFORM] UNIQUE ([USERGROUPIDX], [MENUFRMORDER])
) ON [PRIMARY]
GO
SET IDENTITY_INSERT [dbo].[STM_MENUFORM] ON
INSERT INTO [dbo].[STM_MENUFORM] ([IDX], [FRMNAME], [FRMCAP], [ORDERNO]) VALUES
 (1, 'TFrm_UserPower', N'用户管理', 1),
 (2, 'TFRM_OpraPurview', N'操作员权限管理', 2),
 (3, 'TFRM_Jbxxsq', N'基本信息授权', 3),
 (4, 'TFRM_UserBillPrice', N'用户单价配置', 4),
 (5, 'TFRM_DataBackUp', N'数据备份', 5),
 (6, 'TFRM_ReBackUp', N'数据恢复', 6),
 (7, 'TFRM_ModifyPass', N'修改密码', 7),
 (8, 'TFRM_STOCK_Order', N'采购订单', 8),
 (9, 'TFRM_STOCK', N'采购开单', 9),
 (10, 'TFRM_ReStock', N'采购退货', 10),
 (11, 'TFRM_SaleOrder', N'销售订单', 11),
 (12, 'TFM_SALEBILL', N'销售开单', 12),
 (13, 'TFM_RECEDESALE', N'销售退货', 13),
 (14, 'TFRM_DrawStuff', N'领料单', 14),
 (15, 'TFM_RECEDESTUFF', N'退料单', 15),
 (16, 'TFM_BSCINSTORAGE', N'其它收货', 16),
 (17, 'TFM_BSCOUTSTORAGE', N'其它发货', 17),
 (18, 'TFM_STOADJUST', N'库存调拨', 18),
 (19, 'TFM_STOADJUSTPRICE', N'库存调价', 19),
 (20, 'TFM_PUTINSTO', N'产品进仓', 20),
 (21, 'TFM_STOCHECK', N'库存盘点', 21),
 (22, 'TFRM_GATHER', N'收款单', 22),
 (23, 'TFRM_PAYMENT', N'付款单', 23),
 (24, 'TFM_OUTCHARGE', N'费用开支', 24),
 (25, 'TFM_OTHERINCHARGE', N'其他收入', 25),
 (26, 'TFRM_BANKACCESSMONEY', N'银行存取款', 26),
 (27, 'TFRM_BSC_GOODS', N'货品维护', 27),
 (28, 'TFRM_TRADUNIT', N'往来单位', 28),
 (29, 'TFRM_BSC_Storge', N'仓库维护', 29),
 (30, 'TFRM_EMPLOYMANAGE', N'员工管理', 30),
 (31, 'TFRM_OPENACCOUNT', N'开帐', 31),
 (32, 'TFRM_MONTHBANANCE', N'月结', 32)
SET IDENTITY_INSERT [dbo].[STM_MENUFORM] OFF
GO
CREATE TABLE [dbo].[STM_USRGOODS] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [USERIDX] [int] NOT NULL ,
 [GOODSIDX] [int] NOT NULL ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 CONSTRAINT [PK_STM_USRGOODS] PRIMARY KEY CLUSTERED ([IDX]) ,
CONSTRAINT [IX_STM_USRGOODS] UNIQUE ([USERIDX], [GOODSIDX])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[STM_USRACCOUNT] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [USRIDX] [int] NOT NULL ,
 [ACCOUNTIDX] [int] NOT NULL ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 CONSTRAINT [PK_STM_USRACCOUNT] PRIMARY KEY CLUSTERED ([IDX]) ,
CONSTRAINT [IX_STM_USRACCOUNT] UNIQUE ([USRIDX], [ACCOUNTIDX])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[STM_SYSPARA] (
 [PARANAME] [nvarchar] (50) NOT NULL ,
 [PARAVALUE] [nvarchar] (100) NULL ,
 [PARATYPE] [nvarchar] (50) NULL ,
 [PARADESCRIBE] [nvarchar] (100) NULL ,
 [BUILDATE] [datetime] NULL ,
 CONSTRAINT [PK_STM_SYSPARA] PRIMARY KEY CLUSTERED ([PARANAME])
) ON [PRIMARY]
GO
INSERT INTO [dbo].[STM_SYSPARA] ([PARANAME], [PARAVALUE], [PARATYPE], [PARADESCRIBE], [BUILDATE]) VALUES
 (N'价格小数位', N'12', N'整数', N'单价保留的小数位数', getdate()),
 (N'金额小数位', N'2', N'整数', N'金额保留的小数位数', getdate()),
 (N'成本计算方法', N'10002', N'整数', N'10002 移动加权，10003 个别计价', getdate())
GO
CREATE TABLE [dbo].[STM_SYSDESC] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [PARAMDESC] [nvarchar] (50) NOT NULL ,
 [ISALLOW] [bit] NOT NULL DEFAULT (0) ,
 [BUILDATE] [datetime] NULL ,
 CONSTRAINT [PK_STM_SYSDESC] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
SET IDENTITY_INSERT [dbo].[STM_SYSDESC] ON
INSERT INTO [dbo].[STM_SYSDESC] ([IDX], [PARAMDESC], [ISALLOW], [BUILDATE]) VALUES
 (1, N'允许负库存出库', 0, getdate()),
 (2, N'单据保存后立即审核', 0, getdate()),
 (3, N'允许修改他人单据', 0, getdate()),
 (4, N'销售低于成本价时提示', 1, getdate())
SET IDENTITY_INSERT [dbo].[STM_SYSDESC] OFF
GO
CREATE TABLE [dbo].[STM_SQLLOG] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [USERIDX] [int] NOT NULL ,
 [USRNAM] [nvarchar] (50) NULL ,
 [EXECTIME] [datetime] NOT NULL ,
 [SQLTEXT] [nvarchar] (4000) NULL ,
 [SUCCEEDED] [bit] NOT NULL DEFAULT (0) ,
 [ERRORTEXT] [nvarchar] (300) NULL ,
 CONSTRAINT [PK_STM_SQLLOG] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_RECEMONEYBILL] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [MAINTABLEIDX] [int] NOT NULL ,
 [BILLNUMBER] [nvarchar] (50) NULL ,
 [BILLDATE] [datetime] NULL ,
 [REMARK] [nvarchar] (200) NULL ,
 [SHOUDPAYMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [LEAVEMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [RECEMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [tradeunitidx] [int] NULL ,
 [SETTLEBILLTYPE] [int] NULL ,
 [SETTLEBILLIDX] [int] NULL ,
 CONSTRAINT [PK_DEIM_RECEMONEYBILL] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_RECEMONEYBILL_MAIN] ON [dbo].[DEIM_RECEMONEYBILL]([MAINTABLEIDX]) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_RECEMONEYBILL_BILL] ON [dbo].[DEIM_RECEMONEYBILL]([SETTLEBILLTYPE], [SETTLEBILLIDX]) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_PAYMENMONEYBILL] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [MAINTABLEIDX] [int] NOT NULL ,
 [BILLNUMBER] [nvarchar] (50) NULL ,
 [BILLDATE] [datetime] NULL ,
 [REMARK] [nvarchar] (200) NULL ,
 [SHOUDPAYMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [LEAVEMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [BALANCEMONEY] [decimal] (18, 6) NULL DEFAULT (0) ,
 [tradeunitidx] [int] NULL ,
 [SETTLEBILLTYPE] [int] NULL ,
 [SETTLEBILLIDX] [int] NULL ,
 CONSTRAINT [PK_DEIM_PAYMENMONEYBILL] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_PAYMENMONEYBILL_MAIN] ON [dbo].[DEIM_PAYMENMONEYBILL]([MAINTABLEIDX]) ON [PRIMARY]
GO
CREATE INDEX [IX_DEIM_PAYMENMONEYBILL_BILL] ON [dbo].[DEIM_PAYMENMONEYBILL]([SETTLEBILLTYPE], [SETTLEBILLIDX]) ON [PRIMARY]
GO
