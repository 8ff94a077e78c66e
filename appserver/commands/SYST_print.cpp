// Commands of module SYST for the bill-type grid configuration: the grid types, the columns of one
// type, and saving the captions and visibility of columns.
#include "core/Command.h"

#include "store/FreeSqlPolicy.h"
#include "store/Packet.h"
#include "store/Resolver.h"

namespace belq::server {

namespace {

constexpr int kGridConfigRights = 216;

// QDataByInt(account set, 0, var packet, command, var flag): every grid type, by code.
bool getGrideType(CommandContext& c) {
    if (c.args[0].toInt() != 0 && c.args[0].toInt() != c.who.accountIdx) return c.fail(QStringLiteral("帐套不符"));
    Stmt st(c.accountDb(), QStringLiteral("SELECT IDX, TYPECODE, TYPENAME, BUILDATE, BUILDPSN, UPDATEPSN, UPDATEDAY, UPDATEDEGREE "
                                          "FROM STM_GRIDETYPE ORDER BY TYPECODE, IDX"));
    c.answer(2, st.get());
    return true;
}

// QDataByStr(account set, type code, var packet, command, var flag): the columns of the type with that code.
bool getGrideByTypeCode(CommandContext& c) {
    Stmt st(c.accountDb(), QStringLiteral("SELECT C.IDX, C.TYPEIDX, C.ITEMNAME, C.XIANSHINAME, C.NAMECAPTION, C.ISVISIBLE, C.BUILDATE, "
                                          "C.BUILDPSN, C.UPDATEPSN, C.UPDATEDAY, C.UPDATEDEGREE FROM STM_GRIDECONFIG C "
                                          "INNER JOIN STM_GRIDETYPE T ON C.TYPEIDX = T.IDX WHERE T.TYPECODE = ?1 ORDER BY C.IDX"));
    st.bind(1, c.args[1].toString());
    c.answer(2, st.get());
    return true;
}

// UDeltaData(account set, user name, delta, var flag, var error, command): saves the caption and the
// visibility of existing columns; a column is never added, removed, renamed or moved to another type,
// and keeps the bounds of its values (store/FreeSqlPolicy.h, settingsRowRefusal).
bool updateGride(CommandContext& c) {
    if (c.args[0].toInt() != 0 && c.args[0].toInt() != c.who.accountIdx) return c.fail(QStringLiteral("帐套不符"));
    const DeltaPacket* d = c.args[2].delta();
    if (!d) return c.fail(QStringLiteral("参数不是变更数据包"));
    static const QStringList editable{QStringLiteral("NAMECAPTION"), QStringLiteral("ISVISIBLE")};
    const int idxField = d->fieldIndex(QStringLiteral("IDX"));
    if (idxField < 0) return c.fail(QStringLiteral("变更数据包缺少 IDX"));
    DeltaPacket kept;
    kept.fields = d->fields;
    std::vector<int64_t> written;
    for (const DeltaRow& r : d->rows) {
        if (r.kind != ChangeKind::Modify) return c.fail(QStringLiteral("单据配置只能修改已有的列"));
        DeltaRow k = r;
        for (int i = 0; i < int(d->fields.size()) && i < int(k.changed.size()); ++i)
            if (!editable.contains(d->fields[i].name, Qt::CaseInsensitive)) k.changed[size_t(i)] = false;
        written.push_back(r.original.at(size_t(idxField)).toInt64());
        kept.rows.push_back(std::move(k));
    }
    applyDelta(c.accountDb(), QStringLiteral("STM_GRIDECONFIG"), kept, c.who.userName);
    // The captions and visibility keep the bounds free SQL's writes keep.
    if (const QString bound = settingsRowRefusal(c.accountDb(), "STM_GRIDECONFIG", written); !bound.isEmpty()) return c.fail(bound);
    return true;
}

constexpr CommandDef kSYSTPrintCommands[] = {
    {"QSYSTGetGrideType", "QDataByInt", Access::Read, kGridConfigRights, 1, &getGrideType, Scope::Account,
     unscoped("grid layouts: captions and columns, no data")},
    {"QSYSTGetGrideByTypeCode", "QDataByStr", Access::Read, kGridConfigRights, 1, &getGrideByTypeCode, Scope::Account,
     unscoped("grid layouts: captions and columns, no data")},
    {"UUSERUpdateGride", "UDeltaData", Access::Write, kGridConfigRights, 1, &updateGride, Scope::Account,
     unscoped("grid layouts: captions and columns, no data")},
};

}  // namespace

void registerSYSTPrint(CommandRegistry& r) { r.add(kSYSTPrintCommands); }

}  // namespace belq::server
