#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

// The emoji grid of one panel: the recent emoji (category 0), one Unicode category (1 and
// on), or, while searchText is not blank, the emoji found by their Portuguese names. Emoji
// that have skin tones are shown in skinTone; recent emoji as they were picked. `emoji` is
// what a pick gives (fully qualified); `glyphs` what a cell draws (EmojiStore::glyphs).
class EmojiModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int category READ category WRITE setCategory NOTIFY categoryChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY searchTextChanged)
    Q_PROPERTY(int skinTone READ skinTone WRITE setSkinTone NOTIFY skinToneChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // [{name, icon}]: "Recentes" first, then the catalogue's categories in Unicode's order.
    Q_PROPERTY(QVariantList categories READ categories CONSTANT)
    Q_PROPERTY(int catalogueSize READ catalogueSize CONSTANT)

public:
    enum Roles { EmojiRole = Qt::UserRole + 1, GlyphsRole, NameRole, HasTonesRole };

    explicit EmojiModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int category() const { return m_category; }
    void setCategory(int category);
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    bool searching() const { return !m_searchText.trimmed().isEmpty(); }
    int skinTone() const { return m_skinTone; }
    void setSkinTone(int tone);
    int count() const { return int(m_rows.size()); }
    QVariantList categories() const;
    int catalogueSize() const;

    // {emoji, glyphs, name, hasTones} of a row; empty outside the list.
    Q_INVOKABLE QVariantMap get(int row) const;
    // The row showing that emoji, -1 when none does.
    Q_INVOKABLE int indexOf(const QString &emoji) const;

Q_SIGNALS:
    void categoryChanged();
    void searchTextChanged();
    void skinToneChanged();
    void countChanged();

private:
    // A catalogue emoji (index, with the model's tone) or a recent one (its text as picked).
    struct Row
    {
        int index = -1;
        QString recent;
    };
    void rebuild();
    QString emojiOf(const Row &row) const;
    QString nameOf(const Row &row) const;
    bool hasTones(const Row &row) const;

    int m_category = 0;
    QString m_searchText;
    int m_skinTone = 0;
    QList<Row> m_rows;
};
