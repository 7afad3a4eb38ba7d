#pragma once

#include <QString>

// The name and phone number a business card (vCard text) shows, read the way every client of
// the desk reads it: tags removed, the first "FN:" line, the first "TEL;<parameters>:" value.
class VCard
{
public:
    QString name;  // "Nome não disponível" when the card has none
    QString phone; // formatted; "Número não disponível" when the card has none

    static VCard read(const QString &text);

    // "+" in front when missing; a Brazilian mobile number (two country digits, two area digits,
    // nine local digits, spaces allowed between the groups) becomes "+CC AA NNNNN-NNNN".
    static QString formatPhone(const QString &number);
};
