#include "ui/common/shortcut_text.h"

#include <QStringList>

#include <algorithm>

namespace {

struct Modifier {
    int code;
    int alias;
    const char* name;
};

struct NamedKey {
    int code;
    const char* name;
};

constexpr Modifier kModifiers[] = {{17, -2, "Ctrl"}, {18, -3, "Alt"}, {16, -1, "Shift"}};

// clang-format off
constexpr NamedKey kNamedKeys[] = {
    {8, "Backspace"}, {9, "Tab"}, {12, "Clear"}, {13, "Enter"}, {19, "Pause"}, {20, "CapsLock"},
    {27, "Esc"}, {32, "Space"}, {33, "PageUp"}, {34, "PageDown"}, {35, "End"}, {36, "Home"},
    {37, "Left"}, {38, "Up"}, {39, "Right"}, {40, "Down"}, {45, "Insert"}, {46, "Delete"},
    {106, "Num *"}, {107, "Num +"}, {109, "Num -"}, {110, "Num ."}, {111, "Num /"},
    {144, "NumLock"}, {145, "ScrollLock"},
    {186, ";"}, {187, "="}, {188, ","}, {189, "-"}, {190, "."}, {191, "/"}, {192, "`"},
    {219, "["}, {220, "\\"}, {221, "]"}, {222, "'"},
};
// clang-format on

constexpr int kKeypad0 = 96;
constexpr int kKeypad9 = 105;
constexpr int kF1 = 112;
constexpr int kF12 = 123;

QString keyName(int code)
{
    if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z'))
        return QChar(code);
    if (code >= kKeypad0 && code <= kKeypad9)
        return QStringLiteral("Num %1").arg(code - kKeypad0);
    if (code >= kF1 && code <= kF12)
        return QStringLiteral("F%1").arg(code - kF1 + 1);
    const auto* named = std::ranges::find(kNamedKeys, code, &NamedKey::code);
    return named == std::end(kNamedKeys) ? QString() : named->name;
}

} // namespace

bool isModifier(TarnixKey key)
{
    return std::ranges::any_of(kModifiers,
                               [key](const Modifier& each) { return key == each.code || key == each.alias; });
}

QString shortcutText(const QSet<TarnixKey>& keys)
{
    QStringList names;
    for (const Modifier& modifier : kModifiers) {
        if (keys.contains(modifier.code) || keys.contains(modifier.alias))
            names << modifier.name;
    }
    for (const TarnixKey key : keys) {
        if (const QString name = keyName(key); !name.isEmpty())
            names << name;
    }
    return names.join(" + ");
}
