/*
 * Measures text by shaping it with the regular or bold face that fontconfig picks for Helvetica.
 * The constructor loads both faces through loadFace; advance adds up the shaped glyph advances and
 * scales them to the font size, and width rounds that up. A face that cannot be loaded keeps a
 * null font and measures as 0 instead of failing. The faces do not change after construction, so
 * shared() can serve several threads with one instance.
 */
#include "shared/reports/HarfBuzzTextMeasurer.h"

#include <fontconfig/fontconfig.h>
#include <hb.h>

#include <cmath>
#include <mutex>

namespace quorva {

struct HarfBuzzTextMeasurer::Face {
    QString family;
    QString file;
    hb_font_t* font = nullptr;
    unsigned int unitsPerEm = 1000;

    ~Face() {
        if (font)
            hb_font_destroy(font);
    }
};

// fontconfig's metric aliases map the PostScript names onto the URW faces.
std::unique_ptr<HarfBuzzTextMeasurer::Face> HarfBuzzTextMeasurer::loadFace(bool bold) {
    static std::mutex
        fontconfigMutex; // fontconfig's default configuration is not safe to build twice at once
    std::lock_guard lock(fontconfigMutex);
    auto face = std::make_unique<Face>();

    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("Helvetica"));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return face;

    // Both strings belong to the match, so they are copied into QStrings before it is destroyed.
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    int index = 0;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        face->file = QString::fromUtf8(reinterpret_cast<const char*>(file));
        // One font file may hold several faces; the index tells HarfBuzz which one was matched and
        // stays 0 where none is given.
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch)
            face->family = QString::fromUtf8(reinterpret_cast<const char*>(family));
    }
    FcPatternDestroy(match);
    if (face->file.isEmpty())
        return face;

    // If the file cannot be opened, its name and family stay set for diagnostics while the font
    // stays null.
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(face->file.toUtf8().constData());
    if (!blob)
        return face;
    hb_face_t* hbFace = hb_face_create(blob, static_cast<unsigned int>(index));
    // The HarfBuzz face keeps its own reference to the blob, and the font one to the face.
    // Dropping ours leaves the font as sole owner, so destroying it in ~Face frees them all.
    hb_blob_destroy(blob);
    face->unitsPerEm = hb_face_get_upem(hbFace);
    // A new font's scale is its units per em, so shaping returns advances in font units, which
    // advance relies on.
    face->font = hb_font_create(hbFace);
    hb_face_destroy(hbFace);
    // Immutable fonts may be shaped with from several threads at once.
    hb_font_make_immutable(face->font);
    return face;
}

HarfBuzzTextMeasurer::HarfBuzzTextMeasurer() : m_regular(loadFace(false)), m_bold(loadFace(true)) {}

HarfBuzzTextMeasurer::~HarfBuzzTextMeasurer() = default;

const HarfBuzzTextMeasurer& HarfBuzzTextMeasurer::shared() {
    static const HarfBuzzTextMeasurer measurer;
    return measurer;
}

double HarfBuzzTextMeasurer::advance(const QString& text, double fontSize, Weight weight) const {
    const Face& face = weight == Weight::Bold ? *m_bold : *m_regular;
    if (!face.font || text.isEmpty())
        return 0;
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text.utf16()),
                        static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
    // Shaping needs a direction and script, which are taken here from the text itself.
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(face.font, buffer, nullptr, 0); // kerning is on by default
    unsigned int count = 0;
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    qint64 units = 0;
    // The count is of glyphs, not characters, since shaping may merge or split them.
    for (unsigned int i = 0; i < count; ++i)
        units += positions[i].x_advance;
    hb_buffer_destroy(buffer);
    // For example, 5000 units at size 12 with 1000 units per em make 5000 * 12 / 1000 = 60 points.
    return static_cast<double>(units) * fontSize / face.unitsPerEm;
}

int HarfBuzzTextMeasurer::width(const QString& text, double fontSize, Weight weight) const {
    // Rounding up keeps the whole number from falling below the text's advance: 60.2 gives 61.
    return static_cast<int>(std::ceil(advance(text, fontSize, weight)));
}

QString HarfBuzzTextMeasurer::familyName(Weight weight) const {
    return (weight == Weight::Bold ? m_bold : m_regular)->family;
}

QString HarfBuzzTextMeasurer::fontFile(Weight weight) const {
    return (weight == Weight::Bold ? m_bold : m_regular)->file;
}

} // namespace quorva
