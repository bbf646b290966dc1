// Qt asks every image-format plug-in whether it reads a picture whose name ends in ".png", and so loads all
// of them (with libtiff, libwebp and the SVG library) at the first picture that the program shows, even in a
// style sheet. This plug-in is built into the program and answers first for the pictures in its resources,
// which Qt's own PNG reader then reads without asking the others. Every other picture goes the usual way.

#include <QBuffer>
#include <QFile>
#include <QImageIOPlugin>
#include <QImageReader>

namespace {

const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);

bool startsAsPng(QIODevice* device)
{
    return device->peek(kPngSignature.size()) == kPngSignature;
}

bool isResourcePng(QIODevice* device)
{
    const auto* file = qobject_cast<QFile*>(device);
    return file && file->fileName().startsWith(":/") && startsAsPng(device);
}

class ResourcePngHandler : public QImageIOHandler {
public:
    bool canRead() const override { return startsAsPng(device()); }

    bool read(QImage* image) override
    {
        if (!canRead())
            return false;
        // From a buffer, which this plug-in does not answer for, so that the reader takes its own.
        QByteArray content = device()->readAll();
        QBuffer buffer(&content);
        QImageReader reader(&buffer, "png");
        reader.setAutoDetectImageFormat(false);
        return reader.read(image);
    }
};

} // namespace

class ResourcePngPlugin : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "resource_png_plugin.json")

public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override
    {
        return format == "png" && isResourcePng(device) ? CanRead : Capabilities();
    }

    QImageIOHandler* create(QIODevice* device, const QByteArray& format) const override
    {
        auto* handler = new ResourcePngHandler;
        handler->setDevice(device);
        handler->setFormat(format);
        return handler;
    }
};

#include "resource_png_plugin.moc"
