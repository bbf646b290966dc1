#pragma once

#include <QString>

#include <stdexcept>

/// Its text names the value and the file that should hold it.
class MissingProductSetting : public std::runtime_error {
public:
    explicit MissingProductSetting(const QString& key);
};

/// The values that the maker supplies in product.ini; packaging/product.example.ini describes each.
/// Keys read "section/name". For any thread.
class ProductSettings {
public:
    /// The file in the data root, else the one in the assets folder; the former when there is neither.
    static QString filePath();

    /// Empty when the value, or the whole file, is missing.
    static QString value(const QString& key);
    /// Throws MissingProductSetting.
    static QString require(const QString& key);
};
