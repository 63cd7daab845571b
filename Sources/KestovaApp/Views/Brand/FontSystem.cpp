#include "Views/Brand/FontSystem.h"

#include <QFontDatabase>

#include <fontconfig/fontconfig.h>

namespace {

class PlatformFontSystem final : public FontSystem
{
public:
    bool addFont(const QString &path) override { return QFontDatabase::addApplicationFont(path) >= 0; }

    QString familyOfPostScriptName(const QString &name) const override
    {
        // Qt adds the fonts registered by file to fontconfig's application
        // set, which a listing searches along with the system's.
        const QByteArray utf8 = name.toUtf8();
        FcPattern *pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8 *>(utf8.constData()));
        FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, nullptr);
        FcFontSet *fonts = FcFontList(nullptr, pattern, objects);
        QString family;
        FcChar8 *value = nullptr;
        if (fonts && fonts->nfont > 0 && FcPatternGetString(fonts->fonts[0], FC_FAMILY, 0, &value) == FcResultMatch)
            family = QString::fromUtf8(reinterpret_cast<const char *>(value));
        if (fonts)
            FcFontSetDestroy(fonts);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        return family;
    }

    bool hasFamily(const QString &family) const override { return QFontDatabase::families().contains(family); }
};

} // namespace

FontSystem &FontSystem::platform()
{
    static PlatformFontSystem system;
    return system;
}
