SET IDENTITY_INSERT [dbo].[STM_USR] ON
INSERT INTO [dbo].[STM_USR] ([IDX], [USRCOD], [USRNAM], [GRPIDX], [PWD], [SYS], [CNL], [LOOKPRICE], [LOOKOTHERBILL], [BUILDPSN], [BUILDATE], [UPDATEDEGREE])
VALUES (1, 'admin', 'admin', 0, '', 1, 0, 1, 1, 'admin', getdate(), 0)
SET IDENTITY_INSERT [dbo].[STM_USR] OFF
GO
INSERT INTO [dbo].[stm_idx] ([TBLNAM], [DTE], [IDXVAL]) VALUES ('STM_USR', convert(varchar(10), getdate(), 21), 2)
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
 (1, 7, '单价', '单价', 'beunitpricebill', 80, '', 1, 0, 1),
 (1, 8, '折后单价', '折后单价', 'UNITPRICEBILL', 80, '', 1, 0, 1),
 (1, 9, '折扣', '折扣', 'AGIO', 50, '', 1, 0, 1),
 (1, 10, '金额', '金额', 'SUMMONEY', 90, '', 1, 1, 1),
 (1, 11, '批号', '批号', 'Batch', 80, '', 0, 0, -100),
 (1, 12, '自定义1', '自定义1', 'ZiDingYi1', 80, '', 0, 0, -100),
 (1, 13, '自定义2', '自定义2', 'ZiDingYi2', 80, '', 0, 0, -100),
 (1, 14, '自定义3', '自定义3', 'ZiDingYi3', 80, '', 0, 0, -100),
 (1, 15, '备注', '备注', 'REMARK', 150, '', 1, 0, -100)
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
 (10, 7, '单价', '单价', 'beunitpricebill', 80, '', 1, 0, 1),
 (10, 8, '折后单价', '折后单价', 'UNITPRICEBILL', 80, '', 1, 0, 1),
 (10, 9, '折扣', '折扣', 'AGIO', 50, '', 1, 0, 1),
 (10, 10, '金额', '金额', 'AFAGIOMOMEY', 90, '', 1, 1, 1),
 (10, 11, '库存', '库存', 'MORELESSNUM', 70, '', 1, 0, 1),
 (10, 12, '引用单号', '引用单号', 'QUOTEBILLNUM', 110, '', 0, 0, -100),
 (10, 13, '批号', '批号', 'Batch', 80, '', 0, 0, -100),
 (10, 14, '自定义1', '自定义1', 'ZiDingYi1', 80, '', 0, 0, -100),
 (10, 15, '自定义2', '自定义2', 'ZiDingYi2', 80, '', 0, 0, -100),
 (10, 16, '自定义3', '自定义3', 'ZiDingYi3', 80, '', 0, 0, -100),
 (10, 17, '备注', '备注', 'REMARK', 150, '', 1, 0, -100)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (15, 2, 1, '销售订单', 2, 500)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (15, 1, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (15, 2, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (15, 3, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (15, 4, '条码', '条码', 'TiaoMa', 90, '', 0, 0, -100),
 (15, 5, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (15, 6, '数量', '数量', 'numbill', 70, '', 1, 1, 1),
 (15, 7, '单价', '单价', 'beunitpricebill', 80, '', 1, 0, 1),
 (15, 8, '折后单价', '折后单价', 'UNITPRICEBILL', 80, '', 1, 0, 1),
 (15, 9, '折扣', '折扣', 'AGIO', 50, '', 1, 0, 1),
 (15, 10, '金额', '金额', 'AFAGIOMOMEY', 90, '', 1, 1, 1),
 (15, 11, '库存', '库存', 'MORELESSNUM', 70, '', 1, 0, 1),
 (15, 12, '批号', '批号', 'Batch', 80, '', 0, 0, -100),
 (15, 13, '自定义1', '自定义1', 'ZiDingYi1', 80, '', 0, 0, -100),
 (15, 14, '自定义2', '自定义2', 'ZiDingYi2', 80, '', 0, 0, -100),
 (15, 15, '自定义3', '自定义3', 'ZiDingYi3', 80, '', 0, 0, -100),
 (15, 16, '备注', '备注', 'REMARK', 150, '', 1, 0, -100)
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
 (16, 7, '单价', '单价', 'beunitpricebill', 80, '', 1, 0, 1),
 (16, 8, '折后单价', '折后单价', 'UNITPRICEBILL', 80, '', 1, 0, 1),
 (16, 9, '折扣', '折扣', 'AGIO', 50, '', 1, 0, 1),
 (16, 10, '金额', '金额', 'AFDISCOUNTMONEY', 90, '', 1, 1, 1),
 (16, 12, '引用单号', '引用单号', 'QUOTEBILLNUM', 110, '', 0, 0, -100),
 (16, 13, '批号', '批号', 'Batch', 80, '', 0, 0, -100),
 (16, 14, '自定义1', '自定义1', 'ZiDingYi1', 80, '', 0, 0, -100),
 (16, 15, '自定义2', '自定义2', 'ZiDingYi2', 80, '', 0, 0, -100),
 (16, 16, '自定义3', '自定义3', 'ZiDingYi3', 80, '', 0, 0, -100),
 (16, 17, '备注', '备注', 'REMARK', 150, '', 1, 0, -100)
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
 (5, 11, '批号', '批号', 'Batch', 80, '', 1, 0, -100),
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
 (6, 11, '批号', '批号', 'Batch', 80, '', 1, 0, -100),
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
 (7, 7, '单价', '单价', 'beunitpricebill', 80, '', 1, 0, 1),
 (7, 8, '折后单价', '折后单价', 'UNITPRICEBILL', 80, '', 1, 0, 1),
 (7, 9, '折扣', '折扣', 'AGIO', 50, '', 1, 0, 1),
 (7, 10, '金额', '金额', 'SumMoney', 90, '', 1, 1, 1),
 (7, 12, '批号', '批号', 'Batch', 80, '', 1, 0, -100),
 (7, 13, '自定义1', '自定义1', 'ZiDingYi1', 80, '', 0, 0, -100),
 (7, 14, '自定义2', '自定义2', 'ZiDingYi2', 80, '', 0, 0, -100),
 (7, 15, '自定义3', '自定义3', 'ZiDingYi3', 80, '', 0, 0, -100),
 (7, 16, '备注', '备注', 'REMARK', 150, '', 1, 0, -100)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (8, 3, 4, '其他发货', 2, 500)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (8, 1, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (8, 2, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (8, 3, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (8, 4, '条码', '条码', 'TiaoMa', 90, '', 0, 0, -100),
 (8, 5, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (8, 6, '数量', '数量', 'numbill', 70, '', 1, 1, 1),
 (8, 7, '单价', '单价', 'beunitpricebill', 80, '', 1, 0, 1),
 (8, 8, '折后单价', '折后单价', 'UNITPRICEBILL', 80, '', 1, 0, 1),
 (8, 9, '折扣', '折扣', 'AGIO', 50, '', 1, 0, 1),
 (8, 10, '金额', '金额', 'SumMoney', 90, '', 1, 1, 1),
 (8, 11, '库存', '库存', 'MORELESSNUM', 70, '', 1, 0, 1),
 (8, 12, '批号', '批号', 'Batch', 80, '', 1, 0, -100),
 (8, 13, '自定义1', '自定义1', 'ZiDingYi1', 80, '', 0, 0, -100),
 (8, 14, '自定义2', '自定义2', 'ZiDingYi2', 80, '', 0, 0, -100),
 (8, 15, '自定义3', '自定义3', 'ZiDingYi3', 80, '', 0, 0, -100),
 (8, 16, '备注', '备注', 'REMARK', 150, '', 1, 0, -100)
GO
INSERT INTO GridList (ID, GroupID, ListIndex, GridName, FixedCols, RecordLimit) VALUES (9, 3, 5, '产品进仓', 2, 500)
INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) VALUES
 (9, 1, '货品编码', '货品编码', 'GoodCode', 90, '', 1, 0, -100),
 (9, 2, '货品名称', '货品名称', 'GoodName', 140, '', 1, 0, -100),
 (9, 3, '规格', '规格', 'GoodSpec', 90, '', 1, 0, -100),
 (9, 4, '条码', '条码', 'TiaoMa', 90, '', 0, 0, -100),
 (9, 5, '单位', '单位', 'GoodUnit', 50, '', 1, 0, 0),
 (9, 6, '数量', '数量', 'numbill', 70, '', 1, 1, 1),
 (9, 7, '单价', '单价', 'beunitpricebill', 80, '', 1, 0, 1),
 (9, 9, '金额', '金额', 'SUMONEY', 90, '', 1, 1, 1),
 (9, 11, '批号', '批号', 'Batch', 80, '', 1, 0, -100),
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
 (11, 6, '数量', '数量', 'NUMBER', 70, '', 1, 1, 1),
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
 (12, 11, '批号', '批号', 'Batch', 80, '', 1, 0, -100),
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
 (13, 9, '单价', '单价', 'UNITPRICE', 80, '', 1, 0, 1),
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
INSERT INTO BEIM_COSTCOMPUTE (IDX, COSTCOMPUTE, isDefault) VALUES (10002, '移动加权', 1)
INSERT INTO BEIM_COSTCOMPUTE (IDX, COSTCOMPUTE, isDefault) VALUES (10003, '个别计价', 0)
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
INSERT BEIM_ALARMCOMPUTE (ALARMCOMPUTE, daycount) VALUES ('采购订单', 7)
INSERT BEIM_ALARMCOMPUTE (ALARMCOMPUTE, daycount) VALUES ('销售订单', 7)
INSERT BEIM_ALARMCOMPUTE (ALARMCOMPUTE, daycount) VALUES ('应收款', 7)
INSERT BEIM_ALARMCOMPUTE (ALARMCOMPUTE, daycount) VALUES ('应付款', 7)
INSERT BEIM_ALARMCOMPUTE (ALARMCOMPUTE, daycount) VALUES ('开机提醒', 1)
GO
SET IDENTITY_INSERT [dbo].[Report] ON
INSERT INTO [dbo].[Report] ([ID], [GroupID], [ReportName], [isDefault], [isBasic], [MaxRow], [FillSpace], [isDelete], [ReportFile]) VALUES (1, 1, N'采购订单基本样式', 1, 1, 1, 0, 0, '{"format":"belq-report","version":2,"page":{"width":210,"height":297,"landscape":false,"margins":[10,10,10,10]},"header":{"height":40,"items":[{"type":"text","text":"{{表头公司名}}","x":0,"y":0,"w":190,"h":8,"fontSize":14,"bold":true,"align":"center"},{"type":"text","text":"采购订单","x":0,"y":9,"w":190,"h":7,"fontSize":12,"bold":true,"align":"center"},{"type":"text","text":"单据编号：{{BILLNUMBER}}","x":0,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"日期：{{BILLDATE}}","x":100,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"供应商：{{ProvideName}}","x":0,"y":25,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"备注：{{REMARK}}","x":0,"y":32,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]},"detail":{"rowHeight":7,"titleHeight":8,"fontSize":9,"border":true,"columns":[{"field":"SNO","title":"序号","width":12,"align":"center","decimals":-1,"sum":false},{"field":"GoodCode","title":"货品编码","width":28,"align":"left","decimals":-1,"sum":false},{"field":"GoodName","title":"货品名称","width":46,"align":"left","decimals":-1,"sum":false},{"field":"GoodSpec","title":"规格","width":24,"align":"left","decimals":-1,"sum":false},{"field":"GoodUnit","title":"单位","width":14,"align":"center","decimals":-1,"sum":false},{"field":"NUMBER","title":"数量","width":20,"align":"right","decimals":-1,"sum":true},{"field":"UNITPRICE","title":"单价","width":20,"align":"right","decimals":-1,"sum":false},{"field":"SUMMONEY","title":"金额","width":26,"align":"right","decimals":-1,"sum":true}]},"footer":{"height":22,"items":[{"type":"text","text":"制单人：{{BillMan}}","x":0,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"审核人：{{AuditMan}}","x":65,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"第{{#PAGE}}页 共{{#PAGES}}页","x":150,"y":2,"w":40,"h":6,"fontSize":9,"bold":false,"align":"right"},{"type":"text","text":"电话：{{公司电话}}  地址：{{公司地址}}","x":0,"y":9,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"{{公司备注信息}}","x":0,"y":15,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]}}')
INSERT INTO [dbo].[Report] ([ID], [GroupID], [ReportName], [isDefault], [isBasic], [MaxRow], [FillSpace], [isDelete], [ReportFile]) VALUES (2, 2, N'采购开单基本样式', 1, 1, 1, 0, 0, '{"format":"belq-report","version":2,"page":{"width":210,"height":297,"landscape":false,"margins":[10,10,10,10]},"header":{"height":40,"items":[{"type":"text","text":"{{表头公司名}}","x":0,"y":0,"w":190,"h":8,"fontSize":14,"bold":true,"align":"center"},{"type":"text","text":"采购开单","x":0,"y":9,"w":190,"h":7,"fontSize":12,"bold":true,"align":"center"},{"type":"text","text":"单据编号：{{BILLNUMBER}}","x":0,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"日期：{{BILLDATE}}","x":100,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"供应商：{{ProvideName}}","x":0,"y":25,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"仓库：{{STMNAME}}","x":100,"y":25,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"备注：{{REMARK}}","x":0,"y":32,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]},"detail":{"rowHeight":7,"titleHeight":8,"fontSize":9,"border":true,"columns":[{"field":"SNO","title":"序号","width":12,"align":"center","decimals":-1,"sum":false},{"field":"GoodCode","title":"货品编码","width":28,"align":"left","decimals":-1,"sum":false},{"field":"GoodName","title":"货品名称","width":46,"align":"left","decimals":-1,"sum":false},{"field":"GoodSpec","title":"规格","width":24,"align":"left","decimals":-1,"sum":false},{"field":"GoodUnit","title":"单位","width":14,"align":"center","decimals":-1,"sum":false},{"field":"NUMBER","title":"数量","width":20,"align":"right","decimals":-1,"sum":true},{"field":"UNITPRICE","title":"单价","width":20,"align":"right","decimals":-1,"sum":false},{"field":"CalMoney","title":"金额","width":26,"align":"right","decimals":-1,"sum":true}]},"footer":{"height":22,"items":[{"type":"text","text":"制单人：{{BillMan}}","x":0,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"审核人：{{AuditMan}}","x":65,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"第{{#PAGE}}页 共{{#PAGES}}页","x":150,"y":2,"w":40,"h":6,"fontSize":9,"bold":false,"align":"right"},{"type":"text","text":"电话：{{公司电话}}  地址：{{公司地址}}","x":0,"y":9,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"{{公司备注信息}}","x":0,"y":15,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]}}')
INSERT INTO [dbo].[Report] ([ID], [GroupID], [ReportName], [isDefault], [isBasic], [MaxRow], [FillSpace], [isDelete], [ReportFile]) VALUES (3, 5, N'领料单基本样式', 1, 1, 1, 0, 0, '{"format":"belq-report","version":2,"page":{"width":210,"height":297,"landscape":false,"margins":[10,10,10,10]},"header":{"height":33,"items":[{"type":"text","text":"{{表头公司名}}","x":0,"y":0,"w":190,"h":8,"fontSize":14,"bold":true,"align":"center"},{"type":"text","text":"领料单","x":0,"y":9,"w":190,"h":7,"fontSize":12,"bold":true,"align":"center"},{"type":"text","text":"单据编号：{{BILLNUMBER}}","x":0,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"日期：{{BILLDATE}}","x":100,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"备注：{{REMARK}}","x":0,"y":25,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]},"detail":{"rowHeight":7,"titleHeight":8,"fontSize":9,"border":true,"columns":[{"field":"SNO","title":"序号","width":12,"align":"center","decimals":-1,"sum":false},{"field":"GoodCode","title":"货品编码","width":28,"align":"left","decimals":-1,"sum":false},{"field":"GoodName","title":"货品名称","width":46,"align":"left","decimals":-1,"sum":false},{"field":"GoodSpec","title":"规格","width":24,"align":"left","decimals":-1,"sum":false},{"field":"GoodUnit","title":"单位","width":14,"align":"center","decimals":-1,"sum":false},{"field":"NUMBER","title":"数量","width":20,"align":"right","decimals":-1,"sum":true},{"field":"UNITPRICE","title":"单价","width":20,"align":"right","decimals":-1,"sum":false},{"field":"SUMMONEY","title":"金额","width":26,"align":"right","decimals":-1,"sum":true}]},"footer":{"height":22,"items":[{"type":"text","text":"制单人：{{BillMan}}","x":0,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"审核人：{{AuditMan}}","x":65,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"第{{#PAGE}}页 共{{#PAGES}}页","x":150,"y":2,"w":40,"h":6,"fontSize":9,"bold":false,"align":"right"},{"type":"text","text":"电话：{{公司电话}}  地址：{{公司地址}}","x":0,"y":9,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"{{公司备注信息}}","x":0,"y":15,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]}}')
INSERT INTO [dbo].[Report] ([ID], [GroupID], [ReportName], [isDefault], [isBasic], [MaxRow], [FillSpace], [isDelete], [ReportFile]) VALUES (4, 6, N'退料单基本样式', 1, 1, 1, 0, 0, '{"format":"belq-report","version":2,"page":{"width":210,"height":297,"landscape":false,"margins":[10,10,10,10]},"header":{"height":33,"items":[{"type":"text","text":"{{表头公司名}}","x":0,"y":0,"w":190,"h":8,"fontSize":14,"bold":true,"align":"center"},{"type":"text","text":"退料单","x":0,"y":9,"w":190,"h":7,"fontSize":12,"bold":true,"align":"center"},{"type":"text","text":"单据编号：{{BILLNUMBER}}","x":0,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"日期：{{BILLDATE}}","x":100,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"备注：{{REMARK}}","x":0,"y":25,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]},"detail":{"rowHeight":7,"titleHeight":8,"fontSize":9,"border":true,"columns":[{"field":"SNO","title":"序号","width":12,"align":"center","decimals":-1,"sum":false},{"field":"GoodCode","title":"货品编码","width":28,"align":"left","decimals":-1,"sum":false},{"field":"GoodName","title":"货品名称","width":46,"align":"left","decimals":-1,"sum":false},{"field":"GoodSpec","title":"规格","width":24,"align":"left","decimals":-1,"sum":false},{"field":"GoodUnit","title":"单位","width":14,"align":"center","decimals":-1,"sum":false},{"field":"NUMBER","title":"数量","width":20,"align":"right","decimals":-1,"sum":true},{"field":"UNITPRICE","title":"单价","width":20,"align":"right","decimals":-1,"sum":false},{"field":"SUMMONEY","title":"金额","width":26,"align":"right","decimals":-1,"sum":true}]},"footer":{"height":22,"items":[{"type":"text","text":"制单人：{{BillMan}}","x":0,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"审核人：{{AuditMan}}","x":65,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"第{{#PAGE}}页 共{{#PAGES}}页","x":150,"y":2,"w":40,"h":6,"fontSize":9,"bold":false,"align":"right"},{"type":"text","text":"电话：{{公司电话}}  地址：{{公司地址}}","x":0,"y":9,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"{{公司备注信息}}","x":0,"y":15,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]}}')
INSERT INTO [dbo].[Report] ([ID], [GroupID], [ReportName], [isDefault], [isBasic], [MaxRow], [FillSpace], [isDelete], [ReportFile]) VALUES (5, 7, N'其他入库单基本样式', 1, 1, 1, 0, 0, '{"format":"belq-report","version":2,"page":{"width":210,"height":297,"landscape":false,"margins":[10,10,10,10]},"header":{"height":33,"items":[{"type":"text","text":"{{表头公司名}}","x":0,"y":0,"w":190,"h":8,"fontSize":14,"bold":true,"align":"center"},{"type":"text","text":"其他入库单","x":0,"y":9,"w":190,"h":7,"fontSize":12,"bold":true,"align":"center"},{"type":"text","text":"单据编号：{{BILLNUMBER}}","x":0,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"日期：{{BILLDATE}}","x":100,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"备注：{{REMARK}}","x":0,"y":25,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]},"detail":{"rowHeight":7,"titleHeight":8,"fontSize":9,"border":true,"columns":[{"field":"SNO","title":"序号","width":12,"align":"center","decimals":-1,"sum":false},{"field":"GoodCode","title":"货品编码","width":28,"align":"left","decimals":-1,"sum":false},{"field":"GoodName","title":"货品名称","width":46,"align":"left","decimals":-1,"sum":false},{"field":"GoodSpec","title":"规格","width":24,"align":"left","decimals":-1,"sum":false},{"field":"GoodUnit","title":"单位","width":14,"align":"center","decimals":-1,"sum":false},{"field":"NUMBER","title":"数量","width":20,"align":"right","decimals":-1,"sum":true},{"field":"UNITPRICE","title":"单价","width":20,"align":"right","decimals":-1,"sum":false},{"field":"SUMMONEY","title":"金额","width":26,"align":"right","decimals":-1,"sum":true}]},"footer":{"height":22,"items":[{"type":"text","text":"制单人：{{BillMan}}","x":0,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"审核人：{{AuditMan}}","x":65,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"第{{#PAGE}}页 共{{#PAGES}}页","x":150,"y":2,"w":40,"h":6,"fontSize":9,"bold":false,"align":"right"},{"type":"text","text":"电话：{{公司电话}}  地址：{{公司地址}}","x":0,"y":9,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"{{公司备注信息}}","x":0,"y":15,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]}}')
INSERT INTO [dbo].[Report] ([ID], [GroupID], [ReportName], [isDefault], [isBasic], [MaxRow], [FillSpace], [isDelete], [ReportFile]) VALUES (6, 8, N'其他出库单基本样式', 1, 1, 1, 0, 0, '{"format":"belq-report","version":2,"page":{"width":210,"height":297,"landscape":false,"margins":[10,10,10,10]},"header":{"height":33,"items":[{"type":"text","text":"{{表头公司名}}","x":0,"y":0,"w":190,"h":8,"fontSize":14,"bold":true,"align":"center"},{"type":"text","text":"其他出库单","x":0,"y":9,"w":190,"h":7,"fontSize":12,"bold":true,"align":"center"},{"type":"text","text":"单据编号：{{BILLNUMBER}}","x":0,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"日期：{{BILLDATE}}","x":100,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"备注：{{REMARK}}","x":0,"y":25,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]},"detail":{"rowHeight":7,"titleHeight":8,"fontSize":9,"border":true,"columns":[{"field":"SNO","title":"序号","width":12,"align":"center","decimals":-1,"sum":false},{"field":"GoodCode","title":"货品编码","width":28,"align":"left","decimals":-1,"sum":false},{"field":"GoodName","title":"货品名称","width":46,"align":"left","decimals":-1,"sum":false},{"field":"GoodSpec","title":"规格","width":24,"align":"left","decimals":-1,"sum":false},{"field":"GoodUnit","title":"单位","width":14,"align":"center","decimals":-1,"sum":false},{"field":"NUMBER","title":"数量","width":20,"align":"right","decimals":-1,"sum":true},{"field":"UNITPRICE","title":"单价","width":20,"align":"right","decimals":-1,"sum":false},{"field":"SUMMONEY","title":"金额","width":26,"align":"right","decimals":-1,"sum":true}]},"footer":{"height":22,"items":[{"type":"text","text":"制单人：{{BillMan}}","x":0,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"审核人：{{AuditMan}}","x":65,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"第{{#PAGE}}页 共{{#PAGES}}页","x":150,"y":2,"w":40,"h":6,"fontSize":9,"bold":false,"align":"right"},{"type":"text","text":"电话：{{公司电话}}  地址：{{公司地址}}","x":0,"y":9,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"{{公司备注信息}}","x":0,"y":15,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]}}')
INSERT INTO [dbo].[Report] ([ID], [GroupID], [ReportName], [isDefault], [isBasic], [MaxRow], [FillSpace], [isDelete], [ReportFile]) VALUES (7, 9, N'产品进仓单基本样式', 1, 1, 1, 0, 0, '{"format":"belq-report","version":2,"page":{"width":210,"height":297,"landscape":false,"margins":[10,10,10,10]},"header":{"height":33,"items":[{"type":"text","text":"{{表头公司名}}","x":0,"y":0,"w":190,"h":8,"fontSize":14,"bold":true,"align":"center"},{"type":"text","text":"产品进仓单","x":0,"y":9,"w":190,"h":7,"fontSize":12,"bold":true,"align":"center"},{"type":"text","text":"单据编号：{{BILLNUMBER}}","x":0,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"日期：{{BILLDATE}}","x":100,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"备注：{{REMARK}}","x":0,"y":25,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]},"detail":{"rowHeight":7,"titleHeight":8,"fontSize":9,"border":true,"columns":[{"field":"SNO","title":"序号","width":12,"align":"center","decimals":-1,"sum":false},{"field":"GoodCode","title":"货品编码","width":28,"align":"left","decimals":-1,"sum":false},{"field":"GoodName","title":"货品名称","width":46,"align":"left","decimals":-1,"sum":false},{"field":"GoodSpec","title":"规格","width":24,"align":"left","decimals":-1,"sum":false},{"field":"GoodUnit","title":"单位","width":14,"align":"center","decimals":-1,"sum":false},{"field":"NUMBER","title":"数量","width":20,"align":"right","decimals":-1,"sum":true},{"field":"UNITPRICE","title":"单价","width":20,"align":"right","decimals":-1,"sum":false},{"field":"SUMONEY","title":"金额","width":26,"align":"right","decimals":-1,"sum":true}]},"footer":{"height":22,"items":[{"type":"text","text":"制单人：{{BillMan}}","x":0,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"审核人：{{AuditMan}}","x":65,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"第{{#PAGE}}页 共{{#PAGES}}页","x":150,"y":2,"w":40,"h":6,"fontSize":9,"bold":false,"align":"right"},{"type":"text","text":"电话：{{公司电话}}  地址：{{公司地址}}","x":0,"y":9,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"{{公司备注信息}}","x":0,"y":15,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]}}')
INSERT INTO [dbo].[Report] ([ID], [GroupID], [ReportName], [isDefault], [isBasic], [MaxRow], [FillSpace], [isDelete], [ReportFile]) VALUES (8, 10, N'采购退货单基本样式', 1, 1, 1, 0, 0, '{"format":"belq-report","version":2,"page":{"width":210,"height":297,"landscape":false,"margins":[10,10,10,10]},"header":{"height":40,"items":[{"type":"text","text":"{{表头公司名}}","x":0,"y":0,"w":190,"h":8,"fontSize":14,"bold":true,"align":"center"},{"type":"text","text":"采购退货单","x":0,"y":9,"w":190,"h":7,"fontSize":12,"bold":true,"align":"center"},{"type":"text","text":"单据编号：{{BILLNUMBER}}","x":0,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"日期：{{BILLDATE}}","x":100,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"供应商：{{ProvideName}}","x":0,"y":25,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"仓库：{{STMNAME}}","x":100,"y":25,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"备注：{{REMARK}}","x":0,"y":32,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]},"detail":{"rowHeight":7,"titleHeight":8,"fontSize":9,"border":true,"columns":[{"field":"SNO","title":"序号","width":12,"align":"center","decimals":-1,"sum":false},{"field":"GoodCode","title":"货品编码","width":28,"align":"left","decimals":-1,"sum":false},{"field":"GoodName","title":"货品名称","width":46,"align":"left","decimals":-1,"sum":false},{"field":"GoodSpec","title":"规格","width":24,"align":"left","decimals":-1,"sum":false},{"field":"GoodUnit","title":"单位","width":14,"align":"center","decimals":-1,"sum":false},{"field":"NUMBER","title":"数量","width":20,"align":"right","decimals":-1,"sum":true},{"field":"UNITPRICE","title":"单价","width":20,"align":"right","decimals":-1,"sum":false},{"field":"AFAGIOMOMEY","title":"金额","width":26,"align":"right","decimals":-1,"sum":true}]},"footer":{"height":22,"items":[{"type":"text","text":"制单人：{{BillMan}}","x":0,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"审核人：{{AuditMan}}","x":65,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"第{{#PAGE}}页 共{{#PAGES}}页","x":150,"y":2,"w":40,"h":6,"fontSize":9,"bold":false,"align":"right"},{"type":"text","text":"电话：{{公司电话}}  地址：{{公司地址}}","x":0,"y":9,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"{{公司备注信息}}","x":0,"y":15,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]}}')
INSERT INTO [dbo].[Report] ([ID], [GroupID], [ReportName], [isDefault], [isBasic], [MaxRow], [FillSpace], [isDelete], [ReportFile]) VALUES (9, 11, N'库存调价单基本样式', 1, 1, 1, 0, 0, '{"format":"belq-report","version":2,"page":{"width":210,"height":297,"landscape":false,"margins":[10,10,10,10]},"header":{"height":33,"items":[{"type":"text","text":"{{表头公司名}}","x":0,"y":0,"w":190,"h":8,"fontSize":14,"bold":true,"align":"center"},{"type":"text","text":"库存调价单","x":0,"y":9,"w":190,"h":7,"fontSize":12,"bold":true,"align":"center"},{"type":"text","text":"单据编号：{{BILLNUMBER}}","x":0,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"日期：{{BILLDATE}}","x":100,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"备注：{{REMARK}}","x":0,"y":25,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]},"detail":{"rowHeight":7,"titleHeight":8,"fontSize":9,"border":true,"columns":[{"field":"SNO","title":"序号","width":12,"align":"center","decimals":-1,"sum":false},{"field":"GoodCode","title":"货品编码","width":28,"align":"left","decimals":-1,"sum":false},{"field":"GoodName","title":"货品名称","width":46,"align":"left","decimals":-1,"sum":false},{"field":"GoodSpec","title":"规格","width":24,"align":"left","decimals":-1,"sum":false},{"field":"GoodUnit","title":"单位","width":14,"align":"center","decimals":-1,"sum":false},{"field":"NUMBER","title":"数量","width":20,"align":"right","decimals":-1,"sum":true},{"field":"UNITPRICE","title":"单价","width":20,"align":"right","decimals":-1,"sum":false},{"field":"SUMONEY","title":"金额","width":26,"align":"right","decimals":-1,"sum":true}]},"footer":{"height":22,"items":[{"type":"text","text":"制单人：{{BillMan}}","x":0,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"审核人：{{AuditMan}}","x":65,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"第{{#PAGE}}页 共{{#PAGES}}页","x":150,"y":2,"w":40,"h":6,"fontSize":9,"bold":false,"align":"right"},{"type":"text","text":"电话：{{公司电话}}  地址：{{公司地址}}","x":0,"y":9,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"{{公司备注信息}}","x":0,"y":15,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]}}')
INSERT INTO [dbo].[Report] ([ID], [GroupID], [ReportName], [isDefault], [isBasic], [MaxRow], [FillSpace], [isDelete], [ReportFile]) VALUES (10, 12, N'库存调拨单基本样式', 1, 1, 1, 0, 0, '{"format":"belq-report","version":2,"page":{"width":210,"height":297,"landscape":false,"margins":[10,10,10,10]},"header":{"height":33,"items":[{"type":"text","text":"{{表头公司名}}","x":0,"y":0,"w":190,"h":8,"fontSize":14,"bold":true,"align":"center"},{"type":"text","text":"库存调拨单","x":0,"y":9,"w":190,"h":7,"fontSize":12,"bold":true,"align":"center"},{"type":"text","text":"单据编号：{{BILLNUMBER}}","x":0,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"日期：{{BILLDATE}}","x":100,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"备注：{{REMARK}}","x":0,"y":25,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]},"detail":{"rowHeight":7,"titleHeight":8,"fontSize":9,"border":true,"columns":[{"field":"SNO","title":"序号","width":12,"align":"center","decimals":-1,"sum":false},{"field":"GoodCode","title":"货品编码","width":28,"align":"left","decimals":-1,"sum":false},{"field":"GoodName","title":"货品名称","width":46,"align":"left","decimals":-1,"sum":false},{"field":"GoodSpec","title":"规格","width":24,"align":"left","decimals":-1,"sum":false},{"field":"GoodUnit","title":"单位","width":14,"align":"center","decimals":-1,"sum":false},{"field":"NUMBER","title":"数量","width":20,"align":"right","decimals":-1,"sum":true},{"field":"UNITPRICE","title":"单价","width":20,"align":"right","decimals":-1,"sum":false},{"field":"SUMMONEY","title":"金额","width":26,"align":"right","decimals":-1,"sum":true}]},"footer":{"height":22,"items":[{"type":"text","text":"制单人：{{BillMan}}","x":0,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"审核人：{{AuditMan}}","x":65,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"第{{#PAGE}}页 共{{#PAGES}}页","x":150,"y":2,"w":40,"h":6,"fontSize":9,"bold":false,"align":"right"},{"type":"text","text":"电话：{{公司电话}}  地址：{{公司地址}}","x":0,"y":9,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"{{公司备注信息}}","x":0,"y":15,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]}}')
INSERT INTO [dbo].[Report] ([ID], [GroupID], [ReportName], [isDefault], [isBasic], [MaxRow], [FillSpace], [isDelete], [ReportFile]) VALUES (11, 13, N'库存盘点单基本样式', 1, 1, 1, 0, 0, '{"format":"belq-report","version":2,"page":{"width":210,"height":297,"landscape":false,"margins":[10,10,10,10]},"header":{"height":33,"items":[{"type":"text","text":"{{表头公司名}}","x":0,"y":0,"w":190,"h":8,"fontSize":14,"bold":true,"align":"center"},{"type":"text","text":"库存盘点单","x":0,"y":9,"w":190,"h":7,"fontSize":12,"bold":true,"align":"center"},{"type":"text","text":"单据编号：{{BILLNUMBER}}","x":0,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"日期：{{BILLDATE}}","x":100,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"备注：{{REMARK}}","x":0,"y":25,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]},"detail":{"rowHeight":7,"titleHeight":8,"fontSize":9,"border":true,"columns":[{"field":"SNO","title":"序号","width":12,"align":"center","decimals":-1,"sum":false},{"field":"GoodCode","title":"货品编码","width":28,"align":"left","decimals":-1,"sum":false},{"field":"GoodName","title":"货品名称","width":46,"align":"left","decimals":-1,"sum":false},{"field":"GoodSpec","title":"规格","width":24,"align":"left","decimals":-1,"sum":false},{"field":"GoodUnit","title":"单位","width":14,"align":"center","decimals":-1,"sum":false},{"field":"NUMBER","title":"数量","width":20,"align":"right","decimals":-1,"sum":true},{"field":"UNITPRICE","title":"单价","width":20,"align":"right","decimals":-1,"sum":false},{"field":"SUMMONEY","title":"金额","width":26,"align":"right","decimals":-1,"sum":true}]},"footer":{"height":22,"items":[{"type":"text","text":"制单人：{{BillMan}}","x":0,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"审核人：{{AuditMan}}","x":65,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"第{{#PAGE}}页 共{{#PAGES}}页","x":150,"y":2,"w":40,"h":6,"fontSize":9,"bold":false,"align":"right"},{"type":"text","text":"电话：{{公司电话}}  地址：{{公司地址}}","x":0,"y":9,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"{{公司备注信息}}","x":0,"y":15,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]}}')
INSERT INTO [dbo].[Report] ([ID], [GroupID], [ReportName], [isDefault], [isBasic], [MaxRow], [FillSpace], [isDelete], [ReportFile]) VALUES (12, 14, N'销售开单基本样式', 1, 1, 1, 0, 0, '{"format":"belq-report","version":2,"page":{"width":210,"height":297,"landscape":false,"margins":[10,10,10,10]},"header":{"height":40,"items":[{"type":"text","text":"{{表头公司名}}","x":0,"y":0,"w":190,"h":8,"fontSize":14,"bold":true,"align":"center"},{"type":"text","text":"销售开单","x":0,"y":9,"w":190,"h":7,"fontSize":12,"bold":true,"align":"center"},{"type":"text","text":"单据编号：{{BILLNUMBER}}","x":0,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"日期：{{BILLDATE}}","x":100,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"客户：{{ProvideName}}","x":0,"y":25,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"仓库：{{STMNAME}}","x":100,"y":25,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"备注：{{REMARK}}","x":0,"y":32,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]},"detail":{"rowHeight":7,"titleHeight":8,"fontSize":9,"border":true,"columns":[{"field":"SNO","title":"序号","width":12,"align":"center","decimals":-1,"sum":false},{"field":"GoodCode","title":"货品编码","width":28,"align":"left","decimals":-1,"sum":false},{"field":"GoodName","title":"货品名称","width":46,"align":"left","decimals":-1,"sum":false},{"field":"GoodSpec","title":"规格","width":24,"align":"left","decimals":-1,"sum":false},{"field":"GoodUnit","title":"单位","width":14,"align":"center","decimals":-1,"sum":false},{"field":"NUMBER","title":"数量","width":20,"align":"right","decimals":-1,"sum":true},{"field":"UNITPRICE","title":"单价","width":20,"align":"right","decimals":-1,"sum":false},{"field":"AFDISCOUNTMONEY","title":"金额","width":26,"align":"right","decimals":-1,"sum":true}]},"footer":{"height":22,"items":[{"type":"text","text":"制单人：{{BillMan}}","x":0,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"审核人：{{AuditMan}}","x":65,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"第{{#PAGE}}页 共{{#PAGES}}页","x":150,"y":2,"w":40,"h":6,"fontSize":9,"bold":false,"align":"right"},{"type":"text","text":"电话：{{公司电话}}  地址：{{公司地址}}","x":0,"y":9,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"{{公司备注信息}}","x":0,"y":15,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]}}')
INSERT INTO [dbo].[Report] ([ID], [GroupID], [ReportName], [isDefault], [isBasic], [MaxRow], [FillSpace], [isDelete], [ReportFile]) VALUES (13, 15, N'销售订单基本样式', 1, 1, 1, 0, 0, '{"format":"belq-report","version":2,"page":{"width":210,"height":297,"landscape":false,"margins":[10,10,10,10]},"header":{"height":40,"items":[{"type":"text","text":"{{表头公司名}}","x":0,"y":0,"w":190,"h":8,"fontSize":14,"bold":true,"align":"center"},{"type":"text","text":"销售订单","x":0,"y":9,"w":190,"h":7,"fontSize":12,"bold":true,"align":"center"},{"type":"text","text":"单据编号：{{BILLNUMBER}}","x":0,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"日期：{{BILLDATE}}","x":100,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"客户：{{ProvideName}}","x":0,"y":25,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"备注：{{REMARK}}","x":0,"y":32,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]},"detail":{"rowHeight":7,"titleHeight":8,"fontSize":9,"border":true,"columns":[{"field":"SNO","title":"序号","width":12,"align":"center","decimals":-1,"sum":false},{"field":"GoodCode","title":"货品编码","width":28,"align":"left","decimals":-1,"sum":false},{"field":"GoodName","title":"货品名称","width":46,"align":"left","decimals":-1,"sum":false},{"field":"GoodSpec","title":"规格","width":24,"align":"left","decimals":-1,"sum":false},{"field":"GoodUnit","title":"单位","width":14,"align":"center","decimals":-1,"sum":false},{"field":"NUMBER","title":"数量","width":20,"align":"right","decimals":-1,"sum":true},{"field":"UNITPRICE","title":"单价","width":20,"align":"right","decimals":-1,"sum":false},{"field":"BEDISCOUNTMONEY","title":"金额","width":26,"align":"right","decimals":-1,"sum":true}]},"footer":{"height":22,"items":[{"type":"text","text":"制单人：{{BillMan}}","x":0,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"审核人：{{AuditMan}}","x":65,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"第{{#PAGE}}页 共{{#PAGES}}页","x":150,"y":2,"w":40,"h":6,"fontSize":9,"bold":false,"align":"right"},{"type":"text","text":"电话：{{公司电话}}  地址：{{公司地址}}","x":0,"y":9,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"{{公司备注信息}}","x":0,"y":15,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]}}')
INSERT INTO [dbo].[Report] ([ID], [GroupID], [ReportName], [isDefault], [isBasic], [MaxRow], [FillSpace], [isDelete], [ReportFile]) VALUES (14, 16, N'销售退货单基本样式', 1, 1, 1, 0, 0, '{"format":"belq-report","version":2,"page":{"width":210,"height":297,"landscape":false,"margins":[10,10,10,10]},"header":{"height":40,"items":[{"type":"text","text":"{{表头公司名}}","x":0,"y":0,"w":190,"h":8,"fontSize":14,"bold":true,"align":"center"},{"type":"text","text":"销售退货单","x":0,"y":9,"w":190,"h":7,"fontSize":12,"bold":true,"align":"center"},{"type":"text","text":"单据编号：{{BILLNUMBER}}","x":0,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"日期：{{BILLDATE}}","x":100,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"客户：{{ProvideName}}","x":0,"y":25,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"仓库：{{STMNAME}}","x":100,"y":25,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"备注：{{REMARK}}","x":0,"y":32,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]},"detail":{"rowHeight":7,"titleHeight":8,"fontSize":9,"border":true,"columns":[{"field":"SNO","title":"序号","width":12,"align":"center","decimals":-1,"sum":false},{"field":"GoodCode","title":"货品编码","width":28,"align":"left","decimals":-1,"sum":false},{"field":"GoodName","title":"货品名称","width":46,"align":"left","decimals":-1,"sum":false},{"field":"GoodSpec","title":"规格","width":24,"align":"left","decimals":-1,"sum":false},{"field":"GoodUnit","title":"单位","width":14,"align":"center","decimals":-1,"sum":false},{"field":"NUMBER","title":"数量","width":20,"align":"right","decimals":-1,"sum":true},{"field":"UNITPRICE","title":"单价","width":20,"align":"right","decimals":-1,"sum":false},{"field":"AFDISCOUNTMONEY","title":"金额","width":26,"align":"right","decimals":-1,"sum":true}]},"footer":{"height":22,"items":[{"type":"text","text":"制单人：{{BillMan}}","x":0,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"审核人：{{AuditMan}}","x":65,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"第{{#PAGE}}页 共{{#PAGES}}页","x":150,"y":2,"w":40,"h":6,"fontSize":9,"bold":false,"align":"right"},{"type":"text","text":"电话：{{公司电话}}  地址：{{公司地址}}","x":0,"y":9,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"{{公司备注信息}}","x":0,"y":15,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]}}')
INSERT INTO [dbo].[Report] ([ID], [GroupID], [ReportName], [isDefault], [isBasic], [MaxRow], [FillSpace], [isDelete], [ReportFile]) VALUES (15, 200, N'组装单基本样式', 1, 1, 1, 0, 0, '{"format":"belq-report","version":2,"page":{"width":210,"height":297,"landscape":false,"margins":[10,10,10,10]},"header":{"height":33,"items":[{"type":"text","text":"{{表头公司名}}","x":0,"y":0,"w":190,"h":8,"fontSize":14,"bold":true,"align":"center"},{"type":"text","text":"组装单","x":0,"y":9,"w":190,"h":7,"fontSize":12,"bold":true,"align":"center"},{"type":"text","text":"单据编号：{{BILLNUMBER}}","x":0,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"日期：{{BILLDATE}}","x":100,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"备注：{{REMARK}}","x":0,"y":25,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]},"detail":{"rowHeight":7,"titleHeight":8,"fontSize":9,"border":true,"columns":[{"field":"SNO","title":"序号","width":12,"align":"center","decimals":-1,"sum":false},{"field":"GoodCode","title":"货品编码","width":28,"align":"left","decimals":-1,"sum":false},{"field":"GoodName","title":"货品名称","width":46,"align":"left","decimals":-1,"sum":false},{"field":"GoodSpec","title":"规格","width":24,"align":"left","decimals":-1,"sum":false},{"field":"GoodUnit","title":"单位","width":14,"align":"center","decimals":-1,"sum":false},{"field":"NUMBER","title":"数量","width":20,"align":"right","decimals":-1,"sum":true},{"field":"UNITPRICE","title":"单价","width":20,"align":"right","decimals":-1,"sum":false},{"field":"SUMMONEY","title":"金额","width":26,"align":"right","decimals":-1,"sum":true}]},"footer":{"height":22,"items":[{"type":"text","text":"制单人：{{BillMan}}","x":0,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"审核人：{{AuditMan}}","x":65,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"第{{#PAGE}}页 共{{#PAGES}}页","x":150,"y":2,"w":40,"h":6,"fontSize":9,"bold":false,"align":"right"},{"type":"text","text":"电话：{{公司电话}}  地址：{{公司地址}}","x":0,"y":9,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"{{公司备注信息}}","x":0,"y":15,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]}}')
INSERT INTO [dbo].[Report] ([ID], [GroupID], [ReportName], [isDefault], [isBasic], [MaxRow], [FillSpace], [isDelete], [ReportFile]) VALUES (16, 201, N'拆卸单基本样式', 1, 1, 1, 0, 0, '{"format":"belq-report","version":2,"page":{"width":210,"height":297,"landscape":false,"margins":[10,10,10,10]},"header":{"height":33,"items":[{"type":"text","text":"{{表头公司名}}","x":0,"y":0,"w":190,"h":8,"fontSize":14,"bold":true,"align":"center"},{"type":"text","text":"拆卸单","x":0,"y":9,"w":190,"h":7,"fontSize":12,"bold":true,"align":"center"},{"type":"text","text":"单据编号：{{BILLNUMBER}}","x":0,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"日期：{{BILLDATE}}","x":100,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"备注：{{REMARK}}","x":0,"y":25,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]},"detail":{"rowHeight":7,"titleHeight":8,"fontSize":9,"border":true,"columns":[{"field":"SNO","title":"序号","width":12,"align":"center","decimals":-1,"sum":false},{"field":"GoodCode","title":"货品编码","width":28,"align":"left","decimals":-1,"sum":false},{"field":"GoodName","title":"货品名称","width":46,"align":"left","decimals":-1,"sum":false},{"field":"GoodSpec","title":"规格","width":24,"align":"left","decimals":-1,"sum":false},{"field":"GoodUnit","title":"单位","width":14,"align":"center","decimals":-1,"sum":false},{"field":"NUMBER","title":"数量","width":20,"align":"right","decimals":-1,"sum":true},{"field":"UNITPRICE","title":"单价","width":20,"align":"right","decimals":-1,"sum":false},{"field":"SUMMONEY","title":"金额","width":26,"align":"right","decimals":-1,"sum":true}]},"footer":{"height":22,"items":[{"type":"text","text":"制单人：{{BillMan}}","x":0,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"审核人：{{AuditMan}}","x":65,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"第{{#PAGE}}页 共{{#PAGES}}页","x":150,"y":2,"w":40,"h":6,"fontSize":9,"bold":false,"align":"right"},{"type":"text","text":"电话：{{公司电话}}  地址：{{公司地址}}","x":0,"y":9,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"{{公司备注信息}}","x":0,"y":15,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]}}')
INSERT INTO [dbo].[Report] ([ID], [GroupID], [ReportName], [isDefault], [isBasic], [MaxRow], [FillSpace], [isDelete], [ReportFile]) VALUES (17, 17, N'费用开支单基本样式', 1, 1, 1, 0, 0, '{"format":"belq-report","version":2,"page":{"width":210,"height":297,"landscape":false,"margins":[10,10,10,10]},"header":{"height":33,"items":[{"type":"text","text":"{{表头公司名}}","x":0,"y":0,"w":190,"h":8,"fontSize":14,"bold":true,"align":"center"},{"type":"text","text":"费用开支单","x":0,"y":9,"w":190,"h":7,"fontSize":12,"bold":true,"align":"center"},{"type":"text","text":"单据编号：{{BILLNUMBER}}","x":0,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"日期：{{BILLDATE}}","x":100,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"备注：{{REMARK}}","x":0,"y":25,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]},"detail":{"rowHeight":7,"titleHeight":8,"fontSize":9,"border":true,"columns":[{"field":"ItemName","title":"项目名称","width":90,"align":"left","decimals":-1,"sum":false},{"field":"SUMMONEY","title":"金额","width":35,"align":"right","decimals":-1,"sum":true},{"field":"REMARK","title":"备注","width":65,"align":"left","decimals":-1,"sum":false}]},"footer":{"height":22,"items":[{"type":"text","text":"制单人：{{BillMan}}","x":0,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"审核人：{{AuditMan}}","x":65,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"第{{#PAGE}}页 共{{#PAGES}}页","x":150,"y":2,"w":40,"h":6,"fontSize":9,"bold":false,"align":"right"},{"type":"text","text":"电话：{{公司电话}}  地址：{{公司地址}}","x":0,"y":9,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"{{公司备注信息}}","x":0,"y":15,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]}}')
INSERT INTO [dbo].[Report] ([ID], [GroupID], [ReportName], [isDefault], [isBasic], [MaxRow], [FillSpace], [isDelete], [ReportFile]) VALUES (18, 18, N'其它收入单基本样式', 1, 1, 1, 0, 0, '{"format":"belq-report","version":2,"page":{"width":210,"height":297,"landscape":false,"margins":[10,10,10,10]},"header":{"height":33,"items":[{"type":"text","text":"{{表头公司名}}","x":0,"y":0,"w":190,"h":8,"fontSize":14,"bold":true,"align":"center"},{"type":"text","text":"其它收入单","x":0,"y":9,"w":190,"h":7,"fontSize":12,"bold":true,"align":"center"},{"type":"text","text":"单据编号：{{BILLNUMBER}}","x":0,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"日期：{{BILLDATE}}","x":100,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"备注：{{REMARK}}","x":0,"y":25,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]},"detail":{"rowHeight":7,"titleHeight":8,"fontSize":9,"border":true,"columns":[{"field":"ItemName","title":"项目名称","width":90,"align":"left","decimals":-1,"sum":false},{"field":"SUMMONEY","title":"金额","width":35,"align":"right","decimals":-1,"sum":true},{"field":"REMARK","title":"备注","width":65,"align":"left","decimals":-1,"sum":false}]},"footer":{"height":22,"items":[{"type":"text","text":"制单人：{{BillMan}}","x":0,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"审核人：{{AuditMan}}","x":65,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"第{{#PAGE}}页 共{{#PAGES}}页","x":150,"y":2,"w":40,"h":6,"fontSize":9,"bold":false,"align":"right"},{"type":"text","text":"电话：{{公司电话}}  地址：{{公司地址}}","x":0,"y":9,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"{{公司备注信息}}","x":0,"y":15,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]}}')
INSERT INTO [dbo].[Report] ([ID], [GroupID], [ReportName], [isDefault], [isBasic], [MaxRow], [FillSpace], [isDelete], [ReportFile]) VALUES (19, 19, N'收款单基本样式', 1, 1, 1, 0, 0, '{"format":"belq-report","version":2,"page":{"width":210,"height":297,"landscape":false,"margins":[10,10,10,10]},"header":{"height":47,"items":[{"type":"text","text":"{{表头公司名}}","x":0,"y":0,"w":190,"h":8,"fontSize":14,"bold":true,"align":"center"},{"type":"text","text":"收款单","x":0,"y":9,"w":190,"h":7,"fontSize":12,"bold":true,"align":"center"},{"type":"text","text":"单据编号：{{BILLNUMBER}}","x":0,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"日期：{{BILLDATE}}","x":100,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"付款单位：{{UnitName}}","x":0,"y":25,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"结算单据：{{SettledBills}}","x":0,"y":32,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"备注：{{REMARK}}","x":0,"y":39,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]},"detail":{"rowHeight":7,"titleHeight":8,"fontSize":9,"border":true,"columns":[{"field":"ACCOUNTCODE","title":"编码","width":30,"align":"left","decimals":-1,"sum":false},{"field":"ACCOUNTNAME","title":"名称","width":60,"align":"left","decimals":-1,"sum":false},{"field":"SUMMONEY","title":"金额","width":35,"align":"right","decimals":-1,"sum":true},{"field":"REMARK","title":"备注","width":65,"align":"left","decimals":-1,"sum":false}]},"footer":{"height":22,"items":[{"type":"text","text":"制单人：{{BillMan}}","x":0,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"审核人：{{AuditMan}}","x":65,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"第{{#PAGE}}页 共{{#PAGES}}页","x":150,"y":2,"w":40,"h":6,"fontSize":9,"bold":false,"align":"right"},{"type":"text","text":"电话：{{公司电话}}  地址：{{公司地址}}","x":0,"y":9,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"{{公司备注信息}}","x":0,"y":15,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]}}')
INSERT INTO [dbo].[Report] ([ID], [GroupID], [ReportName], [isDefault], [isBasic], [MaxRow], [FillSpace], [isDelete], [ReportFile]) VALUES (20, 20, N'付款单基本样式', 1, 1, 1, 0, 0, '{"format":"belq-report","version":2,"page":{"width":210,"height":297,"landscape":false,"margins":[10,10,10,10]},"header":{"height":47,"items":[{"type":"text","text":"{{表头公司名}}","x":0,"y":0,"w":190,"h":8,"fontSize":14,"bold":true,"align":"center"},{"type":"text","text":"付款单","x":0,"y":9,"w":190,"h":7,"fontSize":12,"bold":true,"align":"center"},{"type":"text","text":"单据编号：{{BILLNUMBER}}","x":0,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"日期：{{BILLDATE}}","x":100,"y":18,"w":90,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"收款单位：{{UnitName}}","x":0,"y":25,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"结算单据：{{SettledBills}}","x":0,"y":32,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"备注：{{REMARK}}","x":0,"y":39,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]},"detail":{"rowHeight":7,"titleHeight":8,"fontSize":9,"border":true,"columns":[{"field":"ACCOUNTCODE","title":"编码","width":30,"align":"left","decimals":-1,"sum":false},{"field":"ACCOUNTNAME","title":"名称","width":60,"align":"left","decimals":-1,"sum":false},{"field":"SUMMONEY","title":"金额","width":35,"align":"right","decimals":-1,"sum":true},{"field":"REMARK","title":"备注","width":65,"align":"left","decimals":-1,"sum":false}]},"footer":{"height":22,"items":[{"type":"text","text":"制单人：{{BillMan}}","x":0,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"审核人：{{AuditMan}}","x":65,"y":2,"w":60,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"第{{#PAGE}}页 共{{#PAGES}}页","x":150,"y":2,"w":40,"h":6,"fontSize":9,"bold":false,"align":"right"},{"type":"text","text":"电话：{{公司电话}}  地址：{{公司地址}}","x":0,"y":9,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"},{"type":"text","text":"{{公司备注信息}}","x":0,"y":15,"w":190,"h":6,"fontSize":9,"bold":false,"align":"left"}]}}')
SET IDENTITY_INSERT [dbo].[Report] OFF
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
 (17, 4, '040017', N'费用开支', 1023),
 (18, 4, '040018', N'其它收入', 1023),
 (19, 4, '040019', N'收款单', 1023),
 (20, 4, '040020', N'付款单', 1023),
 (21, 4, '040021', N'银行存取款', 1023),
 (51, 4, '040051', N'资金增加', 1023),
 (52, 4, '040052', N'资金减少', 1023),
 (53, 4, '040053', N'应收款增加', 1023),
 (54, 4, '040054', N'应收款减少', 1023),
 (55, 4, '040055', N'应付款增加', 1023),
 (56, 4, '040056', N'应付款减少', 1023),
 (23, 5, '050023', N'采购订单汇总_按单位', 57),
 (24, 5, '050024', N'采购订单汇总_按单号', 57),
 (25, 5, '050025', N'采购开单汇总_按单位', 57),
 (26, 5, '050026', N'采购开单汇总_按单号', 57),
 (27, 5, '050027', N'采购订单汇总_按货品', 57),
 (28, 5, '050028', N'采购订单执行状况表', 57),
 (29, 5, '050029', N'采购开单汇总_按货品', 57),
 (30, 5, '050030', N'采购开单明细', 57),
 (31, 5, '050031', N'采购退货汇总_按单位', 57),
 (32, 5, '050032', N'采购退货汇总_按单号', 57),
 (33, 5, '050033', N'采购退货汇总_按货品', 57),
 (34, 5, '050034', N'采购退货明细', 57),
 (35, 5, '050035', N'销售订单汇总_按单位', 57),
 (36, 5, '050036', N'销售订单汇总_按单号', 57),
 (37, 5, '050037', N'销售开单汇总_按单位', 57),
 (38, 5, '050038', N'销售开单汇总_按单号', 57),
 (39, 5, '050039', N'销售订单汇总_按货品', 57),
 (40, 5, '050040', N'销售订单执行状况表', 57),
 (41, 5, '050041', N'销售开单汇总_按货品', 57),
 (42, 5, '050042', N'销售开单明细', 57),
 (43, 5, '050043', N'销售退货汇总_按单位', 57),
 (44, 5, '050044', N'销售退货汇总_按单号', 57),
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
INSERT INTO [dbo].[STM_SYSPARA] ([PARANAME], [PARAVALUE], [PARATYPE], [PARADESCRIBE], [BUILDATE]) VALUES
 (N'价格小数位', N'12', N'整数', N'单价保留的小数位数', getdate()),
 (N'金额小数位', N'2', N'整数', N'金额保留的小数位数', getdate()),
 (N'成本计算方法', N'10002', N'整数', N'10002 移动加权，10003 个别计价', getdate())
GO
SET IDENTITY_INSERT [dbo].[STM_SYSDESC] ON
INSERT INTO [dbo].[STM_SYSDESC] ([IDX], [PARAMDESC], [ISALLOW], [BUILDATE]) VALUES
 (1, N'允许负库存出库', 0, getdate()),
 (2, N'单据保存后立即审核', 0, getdate()),
 (3, N'允许修改他人单据', 0, getdate()),
 (4, N'销售低于成本价时提示', 1, getdate())
SET IDENTITY_INSERT [dbo].[STM_SYSDESC] OFF
GO
