#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

// The emoji the panel offers, read once from the catalogue the build generates: categories in
// Unicode's order, each emoji with its Portuguese name, keywords and skin-tone variants.
class EmojiCatalog
{
public:
    static constexpr int toneCount = 5;

    struct Group
    {
        QString name;
        QString icon;
        int first = 0;
        int count = 0;
    };

    static const EmojiCatalog &instance();

    const QVector<Group> &groups() const { return m_groups; }
    int size() const { return int(m_emoji.size()); }

    // Tone 0 is the emoji as it is (yellow); 1 to 5 light to dark, for emoji that have them.
    bool hasTones(int index) const { return m_firstToned.at(index) >= 0; }
    QString emoji(int index, int tone = 0) const;
    QString name(int index, int tone = 0) const;
    static QString toneName(int tone);

    // The Portuguese name of any emoji the catalogue holds, tone variants included; empty for
    // other text.
    QString nameOf(const QString &emoji) const;
    bool contains(const QString &emoji) const { return m_byText.contains(emoji); }

    // The emoji (without tones) whose name or keywords hold every word of the query, ignoring
    // case and accents; the best first (the name is the query, begins with it, has a word
    // beginning with it), then in catalogue order. An empty query finds nothing.
    QList<int> search(const QString &query) const;

    // Lower case without diacritics: what the search compares.
    static QString folded(const QString &text);

private:
    EmojiCatalog();

    QVector<Group> m_groups;
    QVector<QString> m_emoji;
    QVector<QString> m_names;
    QVector<QString> m_foldedNames;
    QVector<QString> m_foldedKeywords; // '|' between them
    QVector<int> m_firstToned;
    QVector<QString> m_tonedEmoji;
    QVector<QString> m_tonedNames;
    // Every emoji text, tone variants included: (index, tone).
    QHash<QString, QPair<int, int>> m_byText;
};
