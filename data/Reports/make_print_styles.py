#!/usr/bin/env python3
"""Prints the base print styles of a new account set as SQL batches: the block of data/AccountSeed.sql
from "SET IDENTITY_INSERT [dbo].[Report] ON" on (no comment lines: the script runner joins the lines of
a batch).
One base style per print group: the goods bills print header, goods lines and totals; the money bills
print their account lines, the receipt and the payment also their payer or payee and the bills they
settle. Every style shows the own company's print data."""
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DESCRIPTION = os.path.join(HERE, '..', 'AccountSchema.txt')
CATALOGUE = os.path.join(HERE, '..', '..', 'common', 'BillCatalogue.h')
sys.path.insert(0, os.path.join(HERE, '..', '..', 'scripts'))
import account_schema  # noqa: E402


def table_columns():
    """Column names (lower case) of every table of a new account set."""
    return {t.name.upper(): {c.name.lower() for c in t.columns} for t in account_schema.read_description(DESCRIPTION)}


def bill_kinds():
    """The rows of the bill catalogue (common/BillCatalogue.h) as dicts of their designated initializers:
    text values as str, numbers as int, flags as bool, nullptr as None, other names as written, and the
    family ('goods' or 'money')."""
    with open(CATALOGUE, encoding='utf-8') as f:
        source = f.read()
    source = source[source.index('kBillKinds[] = {'):]
    rows = []
    for family, body in re.findall(r'detail::(goods|money)\(\{(.*?)\}\),\s*\n', source, re.S):
        row = {'family': family}
        for name, value in re.findall(r'\.(\w+)\s*=\s*("[^"]*"|[^,}\s]+)', body):
            if value.startswith('"'):
                row[name] = value[1:-1]
            elif re.fullmatch(r'-?\d+', value):
                row[name] = int(value)
            elif value in ('true', 'false'):
                row[name] = value == 'true'
            elif value == 'nullptr':
                row[name] = None
            else:
                row[name] = value
        rows.append(row)
    assert rows, 'no rows read from ' + CATALOGUE
    return rows


# One base style per print group: every goods bill, and the money bills below; titled by the bill's
# journal name (or caption), as a bill ("…单").
MONEY_TYPES = [17, 18, 19, 20]
KINDS = bill_kinds()


def group_of(k):
    return k.get('printGroup') or k['type']


def title_of(k):
    name = k.get('journal') or k['caption']
    return name if name.endswith('单') else name + '单'


GOODS = sorted(((group_of(k), title_of(k)) for k in KINDS if k['family'] == 'goods'))
MONEY = [(t, title_of(k)) for t in MONEY_TYPES for k in KINDS if k['type'] == t]
# The line table of each group, to print only columns the lines really have.
LINE_TABLES = {group_of(k): k['lines'] for k in KINDS if k.get('lines')}
# The partner line of the bills with a customer or a supplier (the sales bills name the customer by
# TRADEUNITIDX, the purchasing bills the supplier): its caption, and whether the bill names one warehouse
# (the header then carries STMNAME).
PARTNERS = {group_of(k): ('客户' if k['counterpart'] == 'TRADEUNITIDX' else '供应商', bool(k.get('whOut') or k.get('whIn')))
            for k in KINDS if k.get('tradeUnit')}
# The money bills that settle other bills (receipt and payment) name who paid or was paid (the print
# header's UnitName) and the bills settled (SettledBills: each number with the amount settled now).
PAYERS = {k['type']: '付款单位' if k['partner'] == 'PAYUNITIDX' else '收款单位'
          for k in KINDS if k['family'] == 'money' and k.get('settled') and k['type'] in MONEY_TYPES}


def text(t, x, y, w, h=6, size=9, bold=False, align='left'):
    return {'type': 'text', 'text': t, 'x': x, 'y': y, 'w': w, 'h': h, 'fontSize': size, 'bold': bold, 'align': align}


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
    if group in PAYERS:
        header.append(text(PAYERS[group] + '：{{UnitName}}', 0, y, 190))
        header.append(text('结算单据：{{SettledBills}}', 0, y + 7, 190))
        y += 14
    header.append(text('备注：{{REMARK}}', 0, y, 190))
    footer = [text('制单人：{{BillMan}}', 0, 2, 60), text('审核人：{{AuditMan}}', 65, 2, 60),
              text('第{{#PAGE}}页 共{{#PAGES}}页', 150, 2, 40, align='right'),
              text('电话：{{公司电话}}  地址：{{公司地址}}', 0, 9, 190),
              text('{{公司备注信息}}', 0, 15, 190)]
    return {'format': 'belq-report', 'version': 2,
            'page': {'width': 210, 'height': 297, 'landscape': False, 'margins': [10, 10, 10, 10]},
            'header': {'height': y + 8, 'items': header},
            'detail': {'rowHeight': 7, 'titleHeight': 8, 'fontSize': 9, 'border': True, 'columns': columns},
            'footer': {'height': 22, 'items': footer}}


def col(field, title, width, align='left', decimals=-1, total=False):
    return {'field': field, 'title': title, 'width': width, 'align': align, 'decimals': decimals, 'sum': total}


# Quantities, prices and amounts print as the bill's grid shows them (decimals -1: the figure's own form).
GOODS_COLUMNS = [col('SNO', '序号', 12, 'center'), col('GoodCode', '货品编码', 28), col('GoodName', '货品名称', 46),
                 col('GoodSpec', '规格', 24), col('GoodUnit', '单位', 14, 'center'),
                 col('NUMBER', '数量', 20, 'right', -1, True), col('UNITPRICE', '单价', 20, 'right', -1),
                 col('SUMMONEY', '金额', 26, 'right', -1, True)]
MONEY_COLUMNS = [col('ACCOUNTCODE', '编码', 30), col('ACCOUNTNAME', '名称', 60),
                 col('SUMMONEY', '金额', 35, 'right', -1, True), col('REMARK', '备注', 65)]
# The money bills whose lines carry an item (expense, other income) print the item's name.
ITEM_COLUMNS = [col('ItemName', '项目名称', 90), col('SUMMONEY', '金额', 35, 'right', -1, True), col('REMARK', '备注', 65)]
ITEM_GROUPS = {group_of(k) for k in KINDS if k['family'] == 'money' and k.get('lineKey') == 'ITEMIDX'}

print('SET IDENTITY_INSERT [dbo].[Report] ON')
i = 0
TABLES = table_columns()
# The line amount a style prints under 金额: the first of these that the line table has (the purchase
# return keeps its amount after discount as AFAGIOMOMEY).
MONEY_FIELDS = ['SUMMONEY', 'CalMoney', 'AFDISCOUNTMONEY', 'SUMONEY', 'BEDISCOUNTMONEY', 'MONEY', 'AFAGIOMOMEY']
for group, name in GOODS + MONEY:
    i += 1
    have = TABLES.get(LINE_TABLES[group].upper(), set())
    cols = []
    for c in ((ITEM_COLUMNS if group in ITEM_GROUPS else MONEY_COLUMNS) if (group, name) in MONEY else GOODS_COLUMNS):
        field = c['field']
        if field == 'SUMMONEY':
            field = next((f for f in MONEY_FIELDS if f.lower() in have), field)
        if have and field.lower() not in have:
            assert c['title'] != '金额', f'no amount column for the lines of group {group} ({LINE_TABLES[group]})'
            continue
        cols.append(dict(c, field=field))
    doc = json.dumps(layout(name, cols, group), ensure_ascii=False, separators=(',', ':'))
    assert "'" not in doc
    print("INSERT INTO [dbo].[Report] ([ID], [GroupID], [ReportName], [isDefault], [isBasic], [MaxRow], [FillSpace], [isDelete], [ReportFile]) "
          f"VALUES ({i}, {group}, N'{name}基本样式', 1, 1, 1, 0, 0, '{doc}')")
print('SET IDENTITY_INSERT [dbo].[Report] OFF')
print('GO')
