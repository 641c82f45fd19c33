/*
 * Turns an icon name into a QIcon that draws itself on demand. findGlyph() splits the name into
 * set and glyph and yields either a font's code point or an SVG path; make_icon() wraps that in a
 * GlyphIconEngine, which paints it and caches the pixmaps. Fonts and their glyph maps are loaded
 * on first use and kept in a static map without a lock, so calls must stay on one thread.
 */
#include "TavrelWidgets/IconProvider.h"

#include "ResourceNames.h"
#include "TavrelCommon/Errors.h"
#include "TavrelWidgets/GlyphMap.h"
#include "TavrelWidgets/ProgramFonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QResource>
#include <QSvgRenderer>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

namespace {

// What an icon draws: a glyph of an icon font, or one of the maker's drawings.
struct Glyph {
    QString family; // font family, empty for a drawing
    char32_t code = 0;
    // Also tells the two kinds apart: paint() uses the font when this is empty.
    QString drawing; // resource path of an SVG drawing
};

// One icon font: its family once registered, and its glyph names.
struct IconFont {
    // Stays empty for a font left out of the build; its empty glyph map finds no name, so the
    // family is not used.
    QString family;
    GlyphMap glyphs;
};

const QStringList MAKER_GLYPHS{"absorbance", "transmission", "emission", "excitation"};
// The regular weight has no suffix and is not listed; findGlyph() falls back to it.
const QStringList PHOSPHOR_WEIGHTS{"thin", "light", "bold", "fill"};

// The icon fonts, registered with the font database on first use.
const IconFont& iconFont(const QString& key) {
    // Elements of a std::map do not move when others are added, so the references returned here
    // stay valid.
    static std::map<QString, IconFont> fonts;
    auto found = fonts.find(key);
    if (found != fonts.end())
        return found->second;

    const QString base = QString(resource_names::ICON_FOLDER) + key;
    IconFont font;
    // The build leaves out a font none of whose glyphs the program draws: it has no glyphs.
    if (!QResource(base + ".glyphs").isValid())
        return fonts.emplace(key, std::move(font)).first->second;
    const int id = add_resource_font(base + ".ttf");
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    // Throwing before the font is stored means that a failure is not remembered: the next call
    // tries to load it again.
    if (families.isEmpty())
        throw ValueError(QString("Cannot load the icon font %1.ttf").arg(base));
    font.family = families.first();

    QByteArray map = resource_bytes(base + ".glyphs");
    if (map.isEmpty())
        throw ValueError(QString("Cannot read the glyph map %1.glyphs").arg(base));
    font.glyphs = GlyphMap(std::move(map));
    return fonts.emplace(key, std::move(font)).first->second;
}

std::optional<Glyph> fontGlyph(const QString& key, const QString& name) {
    const IconFont& font = iconFont(key);
    const std::optional<char32_t> code = font.glyphs.find(name.toLatin1());
    if (!code)
        return std::nullopt;
    return Glyph{font.family, *code, {}};
}

std::optional<Glyph> findGlyph(const QString& name) {
    const auto dot = name.indexOf('.');
    // A name without a dot, or with nothing before it, is unknown.
    if (dot <= 0)
        return std::nullopt;
    const QString set = name.left(dot);
    const QString glyph = name.mid(dot + 1);
    if (glyph.isEmpty())
        return std::nullopt;

    if (set == "mdi6")
        return fontGlyph("mdi6", glyph);
    if (set == "ph") {
        // A suffix counts as a weight only if that weight's font lists the rest of the name:
        // "play-fill" looks up "play" in "ph-fill". Otherwise the whole name is tried in the
        // regular font, so a regular glyph whose own name ends in "-light" can still be found.
        for (const QString& weight : PHOSPHOR_WEIGHTS) {
            const QString suffix = "-" + weight;
            if (glyph.endsWith(suffix)) {
                if (auto found = fontGlyph("ph-" + weight, glyph.chopped(suffix.size())))
                    return found;
            }
        }
        return fontGlyph("ph-regular", glyph);
    }
    if (set == "tvr" && MAKER_GLYPHS.contains(glyph))
        return Glyph{{}, 0, QString(resource_names::ICON_FOLDER) + "tvr-" + glyph + ".svg"};
    return std::nullopt;
}

// Draws one glyph at any size, in one colour; disabled icons take the palette's disabled
// button-text colour.
class GlyphIconEngine : public QIconEngine {
public:
    GlyphIconEngine(Glyph glyph, QColor colour, qreal opacity, qreal scale)
        : glyph_(std::move(glyph)), colour_(colour), opacity_(opacity), scale_(scale) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QColor colour =
            mode == QIcon::Disabled
                ? QGuiApplication::palette().color(QPalette::Disabled, QPalette::ButtonText)
                : colour_;
        // The opacity multiplies the alpha the colour already has, for disabled icons too; an
        // opacity of 1.5 counts as 1.
        colour.setAlphaF(float(colour.alphaF() * std::clamp(opacity_, 0.0, 1.0)));
        if (colour.alpha() == 0 || rect.isEmpty())
            return;
        const qreal side = std::min(rect.width(), rect.height()) * scale_;
        // QRect::center() gives a whole pixel's index, and the added 0.5 moves to that pixel's
        // middle. A rect 15 pixels wide at 0 has centre 7, so at scale 1 the square starts at 7.5
        // - 7.5 = 0.
        const QRectF target(rect.center().x() + 0.5 - side / 2, rect.center().y() + 0.5 - side / 2,
                            side, side);
        if (glyph_.drawing.isEmpty())
            paintFontGlyph(painter, target, colour);
        else
            paintDrawing(painter, target, colour);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        // Buttons ask for the same pixmap at every repaint; the disabled colour is part of the
        // key because it comes from the palette of the moment.
        const QString key =
            QStringLiteral("%1x%2@%3/%4/%5/%6")
                .arg(size.width())
                .arg(size.height())
                .arg(scale)
                .arg(int(mode))
                .arg(int(state))
                .arg(mode == QIcon::Disabled ? disabledColour().name(QColor::HexArgb) : QString());
        if (const auto cached = cache_.constFind(key); cached != cache_.constEnd())
            return *cached;

        // The pixmap has size * scale device pixels while paint() works in logical ones: 20x20 at
        // scale 2 gives 40x40 pixels, drawn through a 20x20 rect.
        QPixmap pixmap(size * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        // An empty size gives a null pixmap, on which a QPainter cannot begin.
        if (!size.isEmpty()) {
            QPainter painter(&pixmap);
            paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        }
        // A full cache is emptied as a whole, so pixmaps for sizes or palettes no longer in use
        // cannot pile up: a 17th distinct key drops the 16 held.
        if (cache_.size() >= MAX_CACHED_PIXMAPS)
            cache_.clear();
        cache_.insert(key, pixmap);
        return pixmap;
    }

    QIconEngine* clone() const override { return new GlyphIconEngine(*this); }
    QString key() const override { return QStringLiteral("lumivane.glyph"); }

private:
    static constexpr qsizetype MAX_CACHED_PIXMAPS = 16;

    static QColor disabledColour() {
        return QGuiApplication::palette().color(QPalette::Disabled, QPalette::ButtonText);
    }

    void paintFontGlyph(QPainter* painter, const QRectF& target, const QColor& colour) const {
        QFont font(glyph_.family);
        // QFont does not accept a pixel size below 1, which a tiny target would round to.
        font.setPixelSize(std::max(1, qRound(target.height())));
        // Without this, Qt could take a code point the icon font lacks from some other font.
        font.setStyleStrategy(QFont::NoFontMerging);
        font.setHintingPreference(QFont::PreferNoHinting);
        painter->save();
        painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        painter->setFont(font);
        painter->setPen(colour);
        // A code point above 0xFFFF needs two QChars, so it is converted from UCS-4 and not cast
        // to one.
        painter->drawText(target, Qt::AlignCenter, QString::fromUcs4(&glyph_.code, 1));
        painter->restore();
    }

    void paintDrawing(QPainter* painter, const QRectF& target, const QColor& colour) const {
        // The drawing is a black shape; it is rendered alone, then its coverage is filled
        // with the colour.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        // Rendered at device resolution to stay sharp: a 16x16 target at ratio 2 gives a 32x32
        // image. The minimum of 1x1 avoids a null image.
        const QSize pixels = (target.size() * ratio).toSize().expandedTo(QSize(1, 1));
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QSvgRenderer renderer(glyph_.drawing);
            // The inner scope ends this painter before the image is drawn below.
            QPainter imagePainter(&image);
            imagePainter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&imagePainter, QRectF(QPointF(0, 0), pixels));
            // SourceIn replaces the shape's own colours with the fill and scales it by the shape's
            // alpha, so soft edges stay soft.
            imagePainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            imagePainter.fillRect(image.rect(), colour);
        }
        image.setDevicePixelRatio(ratio);
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(target, image);
        painter->restore();
    }

    // The glyph, colour, opacity and scale do not change after construction, which is why the
    // cache key can leave them out.
    Glyph glyph_;
    QColor colour_;
    qreal opacity_;
    qreal scale_;
    QHash<QString, QPixmap> cache_;
};

} // namespace

QColor default_icon_colour() {
    return QGuiApplication::palette().color(QPalette::ButtonText);
}

bool is_icon_name(const QString& name) {
    // The lookup may load the set's font, so this too can throw ValueError when a compiled-in font
    // cannot be loaded.
    return findGlyph(name).has_value();
}

// The normal colour is settled here, so an icon must be made anew to follow a palette change; the
// disabled colour is read from the palette at each drawing.
QIcon make_icon(const QString& name, const QColor& colour, qreal opacity, qreal scale) {
    auto glyph = findGlyph(name);
    if (!glyph)
        throw ValueError(QString("Unknown icon name \"%1\"").arg(name));
    // The QIcon takes ownership of the engine.
    return QIcon(new GlyphIconEngine(
        std::move(*glyph), colour.isValid() ? colour : default_icon_colour(), opacity, scale));
}
