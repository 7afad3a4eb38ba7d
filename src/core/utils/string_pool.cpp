#include "utils/string_pool.h"

#include <array>

QString internRecordString(const QString &text)
{
    static const std::array pool{
        QStringLiteral(""),         QStringLiteral("costumer"), QStringLiteral("user"),
        QStringLiteral("system"),   QStringLiteral("text"),     QStringLiteral("image"),
        QStringLiteral("audio"),    QStringLiteral("video"),    QStringLiteral("document"),
        QStringLiteral("sticker"),  QStringLiteral("location"), QStringLiteral("contact"),
        QStringLiteral("vcard"),    QStringLiteral("link"),     QStringLiteral("0"),
        QStringLiteral("1"),        QStringLiteral("2"),        QStringLiteral("3"),
        QStringLiteral("4"),        QStringLiteral("5"),        QStringLiteral("-1"),
        QStringLiteral("uploading"), QStringLiteral("error"),   QStringLiteral("Agora"),
    };
    if (text.size() > 9)
        return text;
    for (const QString &candidate : pool) {
        if (candidate == text)
            return candidate;
    }
    return text;
}
