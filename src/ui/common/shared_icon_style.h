#pragma once

#include <QHash>
#include <QProxyStyle>

/// The default style, but each of its standard icons is made once. The style makes a new icon at each
/// call, and the pixmap cache keeps what is drawn of an icon under that icon's own key: every file dialog,
/// with its buttons and its view's file icons, left some 20 KiB of pictures that nothing would ask for
/// again, until the cache was full. GUI thread.
class SharedIconStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

private:
    struct Key {
        bool operator==(const Key&) const = default;

        StandardPixmap icon;
        Qt::LayoutDirection direction; // arrows point the other way from right to left
    };
    friend size_t qHash(const Key& key, size_t seed) { return qHashMulti(seed, key.icon, key.direction); }

    mutable QHash<Key, QIcon> m_icons;
};
