#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <memory>

class QTemporaryDir;

// What every emoji panel of the process shares: the emoji picked last (kept between runs in
// Zarvi/emoji.ini under the user's configuration folder), the skin tone chosen for this run,
// and the text helpers of the composer's emoji button.
class EmojiStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList recents READ recents NOTIFY recentsChanged)
    Q_PROPERTY(int skinTone READ skinTone WRITE setSkinTone NOTIFY skinToneChanged)
    Q_PROPERTY(int maxRecents READ maxRecents CONSTANT)

public:
    static constexpr int recentLimit = 28;

    static EmojiStore *instance();
    static EmojiStore *create(QQmlEngine *, QJSEngine *);
    ~EmojiStore() override;

    // Most recent first, at most 28, each an emoji of the catalogue.
    QStringList recents() const;
    int maxRecents() const { return recentLimit; }
    // 0 none (the yellow emoji), 1 to 5 light to dark; other values are ignored.
    int skinTone() const { return m_skinTone; }
    void setSkinTone(int tone);

    // A picked emoji goes to the front (moved there when it is already listed), the oldest
    // beyond 28 drop out, and the list is saved. Text the catalogue does not hold is refused.
    Q_INVOKABLE bool addRecent(const QString &emoji);
    Q_INVOKABLE void clearRecents();
    // Reads the list again from where it is kept (as the next run would).
    Q_INVOKABLE void reload();
    // The tests' store: a file in a temporary folder of their own, empty, until
    // useDefaultStore() goes back to Zarvi/emoji.ini.
    Q_INVOKABLE bool useTemporaryStore();
    Q_INVOKABLE void useDefaultStore();

    Q_INVOKABLE static QString nameOf(const QString &emoji);
    // The text to draw an emoji with (font family "Noto Color Emoji"): without the emoji
    // presentation selector U+FE0F, which Qt 6.4 hands to a fallback font, splitting a joined
    // sequence (a heart on fire, a family, a person with a gender sign) into its parts.
    Q_INVOKABLE static QString glyphs(const QString &emoji);
    Q_INVOKABLE static QString toneName(int tone);
    // Where the character (the whole emoji, flag or accented letter as the reader sees it)
    // that ends at position begins; position itself when there is none before it.
    Q_INVOKABLE static int graphemeStartBefore(const QString &text, int position);

Q_SIGNALS:
    void recentsChanged();
    void skinToneChanged();

private:
    EmojiStore();
    void load() const;
    void save() const;

    mutable QStringList m_recents;
    mutable bool m_loaded = false;
    int m_skinTone = 0;
    std::unique_ptr<QTemporaryDir> m_temporary;
};
