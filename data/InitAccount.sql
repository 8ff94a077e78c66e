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
 [PWD] [varchar] (50) NULL DEFAULT ('') ,
 [SYS] [bit] NOT NULL DEFAULT (0) ,
 [CNL] [bit] NOT NULL DEFAULT (0) ,
 [NAMPIC] [image] NULL ,
 [LOOKPRICE] [bit] NOT NULL DEFAULT (1) ,
 [LOOKOTHERBILL] [bit] NOT NULL DEFAULT (1) ,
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
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [ID] [varchar] (50) NOT NULL ,
 [ReportName] [nvarchar] (100) NULL ,
 [ReportData] [image] NULL ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_Report] PRIMARY KEY CLUSTERED ([IDX]) ,
CONSTRAINT [IX_Report_ID] UNIQUE ([ID])
) ON [PRIMARY]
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
 [STMCODE] [varchar] (20) NULL ,
 [STMNAM] [nvarchar] (50) NOT NULL ,
 [PINYINCODE] [varchar] (50) NULL ,
 [ADDRESS] [nvarchar] (100) NULL ,
 [MEMO] [nvarchar] (100) NULL ,
 [STOPUSE] [bit] NOT NULL DEFAULT (0) ,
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
 CONSTRAINT [PK_BEIM_STOINFOR] PRIMARY KEY CLUSTERED ([IDX]) ,
CONSTRAINT [IX_BEIM_STOINFOR] UNIQUE ([GOODSIDX], [STMIDX])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[BEIM_TRADEUNIT] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [UnitCode] [varchar] (30) NOT NULL ,
 [UnitName] [nvarchar] (100) NOT NULL ,
 [SPELLCODE] [varchar] (50) NULL ,
 [SORTIDX] [int] NULL DEFAULT (0) ,
 [AREAIDX] [int] NULL DEFAULT (0) ,
 [LINKMAN] [nvarchar] (50) NULL ,
 [TEL] [varchar] (50) NULL ,
 [ADDRESS] [nvarchar] (100) NULL ,
 [MEMO] [nvarchar] (100) NULL ,
 [STOPUSE] [bit] NOT NULL DEFAULT (0) ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_BEIM_TRADEUNIT] PRIMARY KEY CLUSTERED ([IDX]) ,
CONSTRAINT [IX_BEIM_TRADEUNIT_UnitCode] UNIQUE ([UnitCode])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[DEIM_BALANCEMODE] (
 [IDX] [int] IDENTITY (1, 1) NOT NULL ,
 [MODENAME] [nvarchar] (50) NOT NULL ,
 [BUILDPSN] [nvarchar] (30) NULL ,
 [BUILDATE] [datetime] NULL ,
 [UPDATEPSN] [nvarchar] (30) NULL ,
 [UPDATEDAY] [datetime] NULL ,
 [UPDATEDEGREE] [int] NULL ,
 CONSTRAINT [PK_DEIM_BALANCEMODE] PRIMARY KEY CLUSTERED ([IDX])
) ON [PRIMARY]
GO
SET IDENTITY_INSERT [dbo].[STM_USR] ON
INSERT INTO [dbo].[STM_USR] ([IDX], [USRCOD], [USRNAM], [GRPIDX], [PWD], [SYS], [CNL], [LOOKPRICE], [LOOKOTHERBILL], [BUILDPSN], [BUILDATE], [UPDATEDEGREE])
VALUES (1, 'admin', 'admin', 0, '', 1, 0, 1, 1, 'admin', getdate(), 0)
SET IDENTITY_INSERT [dbo].[STM_USR] OFF
GO
INSERT INTO [dbo].[stm_idx] ([TBLNAM], [DTE], [IDXVAL]) VALUES ('STM_USR', convert(varchar(10), getdate(), 21), 2)
GO
