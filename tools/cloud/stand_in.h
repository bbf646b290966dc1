#pragma once

#include "http_server.h"

#include <QDir>

/// The API server and the object store. All their state lies in one folder; README.md describes it.
class StandIn {
public:
    /// `origin` is where clients reach it, such as "http://127.0.0.1:4000".
    StandIn(const QString& folder, const QString& origin);

    QByteArray productSettings() const;
    Response answer(const Request& request) const;

private:
    Response check(const Request& request) const;
    Response download(const Request& request) const;
    Response token(const Request& request) const;
    Response upload(const Request& request) const;
    Response feedback(const Request& request) const;

    Response spoil(const QString& step, Response response) const;
    QByteArray read(const QString& name) const;
    void write(const QString& name, const QByteArray& content) const;

    QDir m_folder;
    QString m_origin;
};
