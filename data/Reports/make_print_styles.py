#!/usr/bin/env python3
"""Prints the base print styles of a new account set as SQL batches: the block of data/AccountSeed.sql
from "SET IDENTITY_INSERT [dbo].[Report] ON" on (no comment lines: the script runner joins the lines of
a batch).
One base style per print group: the goods bills print header, goods lines and totals; the money bills
print their account lines. Every style shows the own company's print data."""
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DESCRIPTION = os.path.join(HERE, '..', 'AccountSchema.txt')
sys.path.insert(0, os.path.join(HERE, '..', '..', 'scripts'))
import account_schema  # noqa: E402

# The line table of each group, to print only columns the lines really have.
LINE_TABLES = {1: 'DEIM_STOCKORDERSUB', 2: 'DEIM_STOCKSUB', 5: 'DEIM_DRAWSTUFFSUB', 6: 'DEIM_RECEDESTUFFSUB',
               7: 'DEIM_BSCINSTOSUB', 8: 'DEIM_BSCOUTSTOSUB', 9: 'DEIM_PRODUCTINSTOSUB', 10: 'DEIM_RESTOCKSUB',
               11: 'DEIM_STOADJUSTPRICESUB', 12: 'DEIM_STOADJUSTSUB', 13: 'DEIM_STOCHECKSUB', 14: 'DEIM_SALEBILLSUB',
               15: 'DEIM_SALEORDERSUB', 16: 'DEIM_SALERECEDESUB', 17: 'DEIM_EXPENSESUB', 18: 'DEIM_OTHERINCOMESUB',
               19: 'DEIM_GATHERSUB', 20: 'DEIM_PAYMENTSUB', 200: 'DEIM_ZUZHUANGSUB', 201: 'DEIM_CHAIXIESUB'}


def table_columns():
    """Column names (lower case) of every table of a new account set."""
    return {t.name.upper(): {c.name.lower() for c in t.columns} for t in account_schema.read_description(DESCRIPTION)}

GOODS = [(1, '采购订单'), (2, '采购开单'), (5, '领料单'), (6, '退料单'), (7, '其他入库单'), (8, '其他出库单'),
         (9, '产品进仓单'), (10, '采购退货单'), (11, '库存调价单'), (12, '库存调拨单'), (13, '库存盘点单'),
         (14, '销售开单'), (15, '销售订单'), (16, '销售退货单'), (200, '组装单'), (201, '拆卸单')]
MONEY = [(17, '费用开支单'), (18, '其他收入单'), (19, '收款单'), (20, '付款单')]


def text(t, x, y, w, h=6, size=9, bold=False, align='left'):
    return {'type': 'text', 'text': t, 'x': x, 'y': y, 'w': w, 'h': h, 'fontSize': size, 'bold': bold, 'align': align}


# The partner line of the bills with a customer or a supplier: its caption, and whether the bill
# names one warehouse (the header then carries STMNAME).
PARTNERS = {1: ('供应商', False), 2: ('供应商', True), 10: ('供应商', True),
            14: ('客户', True), 15: ('客户', False), 16: ('客户', True)}


def layout(title, columns, group):
    header = [text('{{表头公司名}}', 0, 0, 190, 8, 14, True, 'center'),
              text(title, 0, 9, 190, 7, 12, True, 'center'),
              text('单据编号：{{BILLNUMBER}}', 0, 18, 90),
              text('日期：{{BILLDATE}}', 100, 18, 90)]
    y = 25
    if group in PARTNERS:
        caption, warehouse = PARTNERS[group]
        header.append(text(caption + '：{{ProvideName}}', 0, y, 90))
        if warehouse:
            header.append(text('仓库：{{STMNAME}}', 100, y, 90))
        y += 7
    header.append(text('备注：{{REMARK}}', 0, y, 190))
    footer = [text('制单人：{{BillMan}}', 0, 2, 60), text('审核人：{{AuditMan}}', 65, 2, 60),
              text('第{{#PAGE}}页 共{{#PAGES}}页', 150, 2, 40, align='right'),
              text('电话：{{公司电话}}  地址：{{公司地址}}', 0, 9, 190),
              text('{{公司备注信息}}', 0, 15, 190)]
    return {'format': 'belq-report', 'version': 1,
            'page': {'width': 210, 'height': 297, 'landscape': False, 'margins': [10, 10, 10, 10]},
            'header': {'height': y + 8, 'items': header},
            'detail': {'rowHeight': 7, 'titleHeight': 8, 'fontSize': 9, 'border': True, 'columns': columns},
            'footer': {'height': 22, 'items': footer}}


def col(field, title, width, align='left', decimals=-1, total=False):
    return {'field': field, 'title': title, 'width': width, 'align': align, 'decimals': decimals, 'sum': total}


GOODS_COLUMNS = [col('SNO', '序号', 12, 'center'), col('GoodCode', '货品编码', 28), col('GoodName', '货品名称', 46),
                 col('GoodSpec', '规格', 24), col('GoodUnit', '单位', 14, 'center'),
                 col('NUMBER', '数量', 20, 'right', 2, True), col('UNITPRICE', '单价', 20, 'right', 2),
                 col('SUMMONEY', '金额', 26, 'right', 2, True)]
MONEY_COLUMNS = [col('ACCOUNTCODE', '编码', 30), col('ACCOUNTNAME', '名称', 60),
                 col('SUMMONEY', '金额', 35, 'right', 2, True), col('REMARK', '备注', 65)]

print('SET IDENTITY_INSERT [dbo].[Report] ON')
i = 0
TABLES = table_columns()
MONEY_FIELDS = ['SUMMONEY', 'CalMoney', 'AFDISCOUNTMONEY', 'SUMONEY', 'BEDISCOUNTMONEY', 'MONEY']
for group, name in GOODS + MONEY:
    i += 1
    have = TABLES.get(LINE_TABLES[group].upper(), set())
    cols = []
    for c in (MONEY_COLUMNS if (group, name) in MONEY else GOODS_COLUMNS):
        field = c['field']
        if field == 'SUMMONEY':
            field = next((f for f in MONEY_FIELDS if f.lower() in have), field)
        if have and field.lower() not in have:
            continue
        cols.append(dict(c, field=field))
    doc = json.dumps(layout(name, cols, group), ensure_ascii=False, separators=(',', ':'))
    assert "'" not in doc
    print("INSERT INTO [dbo].[Report] ([ID], [GroupID], [ReportName], [isDefault], [isBasic], [MaxRow], [FillSpace], [isDelete], [ReportFile]) "
          f"VALUES ({i}, {group}, N'{name}基本样式', 1, 1, 1, 0, 0, '{doc}')")
print('SET IDENTITY_INSERT [dbo].[Report] OFF')
print('GO')
