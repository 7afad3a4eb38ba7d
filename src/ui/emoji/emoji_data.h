#pragma once

// The emoji catalogue the build writes (make_emoji_data.py) from Unicode's emoji list and
// CLDR's Portuguese annotations. All texts are UTF-8.
namespace emojidata {

struct Group
{
    const char *name; // the category's Portuguese label
    const char *icon; // the tab's icon name (EmojiIcon)
    int first;        // its first entry
    int count;
};

struct Entry
{
    const char *emoji;
    const char *name;     // CLDR's spoken name
    const char *keywords; // CLDR's keywords, '|' between them
    int firstToned;       // its five tone variants in toned[], light to dark; -1 when none
};

struct Toned
{
    const char *emoji;
    const char *name;
};

extern const Group groups[];
extern const int groupCount;
extern const Entry entries[];
extern const int entryCount;
extern const Toned toned[];
extern const int tonedCount;
extern const char *const toneNames[5];

} // namespace emojidata
