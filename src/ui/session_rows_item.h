#pragma once

#include "controllers/session_rows.h"

#include <QtQml/qqml.h>

struct SessionRowsForeign
{
    Q_GADGET
    QML_FOREIGN(SessionRows)
    QML_ANONYMOUS
};

// The rows of one sessions list for its view, on the process-wide registry; the view owns it.
class SessionRowsItem : public SessionRows
{
    Q_OBJECT
    QML_NAMED_ELEMENT(SessionRows)

public:
    explicit SessionRowsItem(QObject *parent = nullptr);
};
