#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

// The sandbox received exactly one upload to `path`, for that session and of that size.
// A failed comparison ends the calling test through QTest::currentTestFailed().
inline void verifyOneUpload(const QJsonArray &requests, const QString &path, const QString &sessionId, qint64 size)
{
    int uploads = 0;
    for (const QJsonValue &request : requests) {
        const QJsonObject r = request.toObject();
        if (r.value(QStringLiteral("path")).toString() != path)
            continue;
        ++uploads;
        for (const QJsonValue &part : r.value(QStringLiteral("parts")).toArray()) {
            const QJsonObject p = part.toObject();
            if (p.value(QStringLiteral("name")).toString() == QLatin1String("session"))
                QCOMPARE(p.value(QStringLiteral("value")).toString(), sessionId);
            if (p.value(QStringLiteral("name")).toString() == QLatin1String("file"))
                QCOMPARE(p.value(QStringLiteral("size")).toInteger(), size);
        }
    }
    QCOMPARE(uploads, 1);
}
