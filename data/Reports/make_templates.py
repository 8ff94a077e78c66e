#!/usr/bin/env python3
"""Makes the two blank import templates that ship in Reports/: the goods sheet "货品资料基本信息" and the
trade-unit sheet "往来单位信息", each with the header row the data import reads by name.
Run with the system Python (python3-xlwt): /usr/bin/python3 data/Reports/make_templates.py"""
import os
import xlwt

HERE = os.path.dirname(os.path.abspath(__file__))

TEMPLATES = {
    '货品资料基本信息': ['货品编码', '货品名称', '货品规格', '条码', '成本核算ID', '加权价', '数量', '基本单位',
                  '零售价', '批发价', '会员价', '促销价'],
    '往来单位信息': ['单位编码', '往来单位', '联系人', '电话', '手机', '传真', '地址', '开户银行', '开户账户', '纳税号', '备注'],
}


def make(sheet_name, headers):
    book = xlwt.Workbook(encoding='utf-8')
    sheet = book.add_sheet(sheet_name)
    bold = xlwt.easyxf('font: bold on; align: horiz center')
    for col, title in enumerate(headers):
        sheet.write(0, col, title, bold)
        sheet.col(col).width = 256 * max(10, 2 * len(title) + 4)
    book.save(os.path.join(HERE, sheet_name + '.xls'))


if __name__ == '__main__':
    for name, cols in TEMPLATES.items():
        make(name, cols)
