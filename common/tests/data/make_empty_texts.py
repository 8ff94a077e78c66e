#!/usr/bin/env python3
"""Makes the .xls fixtures of the sheet reader's test: workbooks whose shared strings include zero-length
texts, as converters of other spreadsheet formats write them.
  empty_texts_small.xls  two sheets; its workbook stream is under 4096 bytes
  empty_texts_large.xls  one sheet of 500 rows with long texts: shared strings over many records
  empty_texts_mini.xls   the small workbook's stream unpadded (under 4096 bytes), in the compound file's
                         mini stream, as writers that do not pad it store it
Run with the system Python (python3-xlwt): /usr/bin/python3 common/tests/data/make_empty_texts.py"""
import os
import struct
import xlwt
from xlwt.Cell import StrCell

HERE = os.path.dirname(os.path.abspath(__file__))


def empty_text(book, sheet, row, col):
    # xlwt writes '' as a blank cell: a text cell of a zero-length shared string is made by hand.
    sheet.row(row).insert_cell(col, StrCell(row, col, 0x11, book.add_str('')))


def small_book():
    book = xlwt.Workbook(encoding='utf-8')
    units = book.add_sheet('往来单位信息')
    for col, title in enumerate(['单位编码', '往来单位', '联系人', '电话']):
        units.write(0, col, title)
    units.write(1, 0, 'W01')
    units.write(1, 1, '甲公司')
    empty_text(book, units, 1, 2)
    units.write(1, 3, 1234)
    for col in range(4):
        empty_text(book, units, 2, col)  # a row of empty texts only
    units.write(3, 0, 'W02')
    empty_text(book, units, 3, 1)
    units.write(3, 2, '  李四 ')
    other = book.add_sheet('第二页')
    other.write(0, 0, '说明')
    empty_text(book, other, 1, 0)
    return book


def small():
    small_book().save(os.path.join(HERE, 'empty_texts_small.xls'))


def mini():
    """A compound file (version 3, sectors of 512 bytes) with the workbook stream in the mini stream:
    sector 0 the FAT, 1 the directory, 2 the mini FAT, then the mini stream's sectors."""
    stream = small_book().get_biff_data()
    assert len(stream) < 4096
    minis = (len(stream) + 63) // 64
    container = stream + b'\0' * (minis * 64 - len(stream))
    data_sectors = (len(container) + 511) // 512
    container += b'\0' * (data_sectors * 512 - len(container))
    end, free, fat_mark = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD
    fat = [fat_mark, end, end] + [3 + i + 1 if i + 1 < data_sectors else end for i in range(data_sectors)]
    fat += [free] * (128 - len(fat))
    minifat = [i + 1 if i + 1 < minis else end for i in range(minis)] + [free] * (128 - minis)
    header = bytes.fromhex('D0CF11E0A1B11AE1') + b'\0' * 16 + struct.pack('<HHHHH', 0x3E, 3, 0xFFFE, 9, 6)
    header += b'\0' * 6 + struct.pack('<IIIIIIIII', 0, 1, 1, 0, 4096, 2, 1, end, 0)
    header += struct.pack('<I', 0) + struct.pack('<I', free) * 108

    def entry(name, kind, child, start, size):
        n = name.encode('utf-16-le')
        return (n + b'\0' * (64 - len(n)) + struct.pack('<HBB', len(n) + 2, kind, 1) +
                struct.pack('<III', free, free, child) + b'\0' * 36 + struct.pack('<III', start, size, 0))
    directory = entry('Root Entry', 5, 1, 3, len(container)) + entry('Workbook', 2, free, 0, len(stream))
    directory += (b'\0' * 68 + struct.pack('<III', free, free, free) + b'\0' * 48) * 2
    with open(os.path.join(HERE, 'empty_texts_mini.xls'), 'wb') as f:
        f.write(header + struct.pack('<128I', *fat) + directory + struct.pack('<128I', *minifat) + container)


def large():
    book = xlwt.Workbook(encoding='utf-8')
    goods = book.add_sheet('货品资料基本信息')
    goods.write(0, 0, '货品编码')
    goods.write(0, 1, '货品名称')
    for r in range(1, 501):
        goods.write(r, 0, 'G%04d' % r)
        if r % 7 == 0:
            empty_text(book, goods, r, 1)
        else:
            goods.write(r, 1, ('货品%d' % r) + '长' * (r % 40))
    book.save(os.path.join(HERE, 'empty_texts_large.xls'))


if __name__ == '__main__':
    small()
    large()
    mini()
