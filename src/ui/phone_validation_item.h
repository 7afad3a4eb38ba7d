#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The phone field's countries and number check (utils/phone_validation.h) for QML. Nothing is
// loaded until a field calls load(), so the client starts without the phone-number library.
class PhoneValidationItem : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PhoneValidation)
    QML_SINGLETON
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(QString loadError READ loadError NOTIFY loadedChanged)
    // [{"region": "BR", "name": "Brazil", "code": "55"}, …] by English name; empty until loaded.
    Q_PROPERTY(QVariantList countries READ countries NOTIFY loadedChanged)

public:
    using QObject::QObject;

    bool loaded() const;
    QString loadError() const { return m_loadError; }
    QVariantList countries() const { return m_countries; }

    // Loads the library when it is not yet; false with loadError when it cannot be.
    Q_INVOKABLE bool load();
    // Whether the digits of text are a valid number of the region under that calling code.
    Q_INVOKABLE bool isValid(const QString &region, const QString &callingCode, const QString &text) const;
    // The country to show for a calling code set from outside (a picked contact).
    Q_INVOKABLE QString regionFor(const QString &callingCode, const QString &currentRegion) const;

Q_SIGNALS:
    void loadedChanged();

private:
    QString m_loadError;
    QVariantList m_countries;
};
