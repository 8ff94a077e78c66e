#pragma once
// The item grids of the two layout editors: columns by field and title, all editable but the one
// naming the item.

#include "DBGrid.h"

#include <QString>

#include <initializer_list>
#include <utility>

namespace belq::printing {

inline void addItemColumns(DBGrid* grid, std::initializer_list<std::pair<const char*, const char*>> columns, const char* nameField) {
    for (const auto& [field, title] : columns) {
        DBGridColumn c;
        c.fieldName = QString::fromLatin1(field);
        c.title = QString::fromUtf8(title);
        c.readOnly = c.fieldName == QLatin1String(nameField);
        grid->addColumn(c);
    }
}

}  // namespace belq::printing
