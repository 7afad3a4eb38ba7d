#include "utils/string_pool.h"

#include <array>
#include <vector>

namespace {

constexpr qsizetype kLongest = 9;

// The pooled values grouped by length, so a look-up compares only values of its own length.
const std::array<std::vector<QString>, kLongest + 1> &pool()
{
    static const auto byLength = [] {
        const QString values[] = {
            QStringLiteral(""),          QStringLiteral("costumer"), QStringLiteral("user"),
            QStringLiteral("system"),    QStringLiteral("text"),     QStringLiteral("image"),
            QStringLiteral("audio"),     QStringLiteral("video"),    QStringLiteral("document"),
            QStringLiteral("sticker"),   QStringLiteral("location"), QStringLiteral("contact"),
            QStringLiteral("vcard"),     QStringLiteral("link"),     QStringLiteral("0"),
            QStringLiteral("1"),         QStringLiteral("2"),        QStringLiteral("3"),
            QStringLiteral("4"),         QStringLiteral("5"),        QStringLiteral("-1"),
            QStringLiteral("uploading"), QStringLiteral("error"),    QStringLiteral("Agora"),
        };
        std::array<std::vector<QString>, kLongest + 1> groups;
        for (const QString &value : values)
            groups[size_t(value.size())].push_back(value);
        return groups;
    }();
    return byLength;
}

} // namespace

QString internRecordString(const QString &text)
{
    if (text.size() > kLongest)
        return text;
    for (const QString &candidate : pool()[size_t(text.size())]) {
        // Already the pooled copy (as a record read from JSON hands it on), or the same
        // characters.
        if (candidate.constData() == text.constData() || candidate == text)
            return candidate;
    }
    return text;
}

QString internRecordString(std::string_view utf8)
{
    const auto size = static_cast<qsizetype>(utf8.size());
    if (size <= kLongest) {
        // Every pooled value is ASCII: the bytes match one exactly when they are its
        // characters.
        for (const QString &candidate : pool()[size_t(size)]) {
            const QChar *chars = candidate.constData();
            qsizetype i = 0;
            while (i < size && chars[i].unicode() == static_cast<unsigned char>(utf8[size_t(i)]))
                ++i;
            if (i == size)
                return candidate;
        }
    }
    return QString::fromUtf8(utf8.data(), size);
}
