#include "SvgDialCheck.h"

#include "png_chunks.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace {

// Qt SVG's node, its attributes and style for one element: measured near
// 430 bytes for an empty group, counted with room to spare.
constexpr std::uint64_t kBytesPerElement = 1024;
// A character of an attribute or of text: kept as UTF-16, and path data
// and point lists parsed into coordinates of 8 bytes each.
constexpr std::uint64_t kBytesPerCharacter = 16;
constexpr std::uint64_t kBytesPerPicturePixel = 4;
// The embedded pictures Qt's readers may decode: formats of pixels alone. An
// SVG inside an SVG could reach outside again; other formats are refused.
constexpr std::array<const char*, 3> kEmbeddedFormats = {"png", "jpeg", "gif"};

bool Refuse(std::string& reason, std::string why) {
    reason = std::move(why);
    return false;
}

// CSS and presentation attributes name paint servers and clip paths by
// url(...); only those of this drawing (url(#id)) stay inside the file.
bool ReferencesOutside(QStringView text) {
    for (qsizetype at = text.indexOf(u"url(", 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(u"url(", at + 1, Qt::CaseInsensitive)) {
        QStringView target = text.mid(at + 4).trimmed();
        if (target.startsWith(u'"') || target.startsWith(u'\'')) target = target.mid(1);
        if (!target.startsWith(u'#')) return true;
    }
    return false;
}

class Scan {
public:
    Scan(std::uint64_t budget, SvgDialContent& content, std::string& reason)
        : budget_(budget), content_(content), reason_(reason) {}

    bool Element(const QXmlStreamReader& xml) {
        if (++content_.elements > kMostSvgElements)
            return Refuse(reason_, "an SVG drawing of more than " + std::to_string(kMostSvgElements) + " elements");
        if (!Charge(kBytesPerElement)) return false;
        Node node{open_.empty() ? -1 : open_.back(), {}};
        const bool use = IsNamed(xml.qualifiedName(), u"use");
        for (const QXmlStreamAttribute& attribute : xml.attributes()) {
            const QStringView name = attribute.qualifiedName();
            const QStringView value = attribute.value();
            if (!Charge(kBytesPerCharacter * static_cast<std::uint64_t>(name.size() + value.size()))) return false;
            if (IsNamed(name, u"href")) {
                if (!Reference(value)) return false;
                if (use && value.startsWith(u'#')) node.link = value.mid(1).toString();
            } else if (ReferencesOutside(value)) {
                return Refuse(reason_, "the SVG drawing refers to something outside its file by url()");
            } else if (IsNamed(name, u"id")) {
                ids_.insert(value.toString(), static_cast<int>(nodes_.size()));
            }
        }
        open_.push_back(static_cast<int>(nodes_.size()));
        nodes_.push_back(std::move(node));
        return true;
    }

    void End() {
        if (!open_.empty()) open_.pop_back();
    }

    // Qt SVG draws the element a <use> names again at every use: uses of
    // groups of uses draw exponentially many elements from a few.
    bool ExpandedWithinBounds() {
        const int count = static_cast<int>(nodes_.size());
        std::vector<std::vector<int>> next(count);
        for (int i = 0; i < count; ++i) {
            if (nodes_[i].parent >= 0) next[nodes_[i].parent].push_back(i);
            if (!nodes_[i].link.isEmpty()) {
                const auto target = ids_.constFind(nodes_[i].link);
                if (target != ids_.constEnd()) next[i].push_back(*target);
            }
        }
        enum : char { kNew, kOpen, kDone };
        std::vector<char> state(count, kNew);
        std::vector<std::uint64_t> drawn(count, 1);
        std::vector<std::pair<int, std::size_t>> stack;
        for (int root = 0; root < count; ++root) {
            if (nodes_[root].parent >= 0 || state[root] != kNew) continue;
            stack.emplace_back(root, 0);
            state[root] = kOpen;
            while (!stack.empty()) {
                auto& [at, edge] = stack.back();
                if (edge == next[at].size()) {
                    state[at] = kDone;
                    const int done = at;
                    stack.pop_back();
                    if (!stack.empty())
                        drawn[stack.back().first] =
                            std::min(drawn[stack.back().first] + drawn[done], kMostSvgElements + 1);
                    continue;
                }
                const int to = next[at][edge++];
                if (state[to] == kOpen) return Refuse(reason_, "the SVG drawing uses an element within itself");
                if (state[to] == kDone) {
                    drawn[at] = std::min(drawn[at] + drawn[to], kMostSvgElements + 1);
                    continue;
                }
                state[to] = kOpen;
                stack.emplace_back(to, 0);
            }
            if (drawn[root] > kMostSvgElements) return TooMany();
        }
        return true;
    }

    bool Text(QStringView text, bool styleSheet) {
        if (styleSheet && (text.contains(u"@import", Qt::CaseInsensitive) || ReferencesOutside(text)))
            return Refuse(reason_, "the SVG drawing's style sheet refers to something outside its file");
        if (!styleSheet) content_.characters += static_cast<std::uint64_t>(text.trimmed().size());
        return Charge(kBytesPerCharacter * static_cast<std::uint64_t>(text.size()));
    }

private:
    struct Node {
        int parent;    // -1 at the top
        QString link;  // the id a <use> names
    };

    static bool IsNamed(QStringView qualified, QStringView name) {
        return qualified == name || (qualified.endsWith(name) && qualified.size() > name.size() &&
                                     qualified[qualified.size() - name.size() - 1] == u':');
    }

    bool TooMany() {
        return Refuse(reason_, "an SVG drawing of more than " + std::to_string(kMostSvgElements) +
                                   " elements, with those its <use> elements draw again");
    }

    bool Charge(std::uint64_t bytes) {
        content_.bytes += bytes;
        if (content_.bytes <= budget_) return true;
        return Refuse(reason_, "the SVG drawing does not fit in memory");
    }

    // Qt SVG reads a picture named by anything but "data..." from a file:
    // only same-drawing links and embedded pictures pass.
    bool Reference(QStringView value) {
        if (value.startsWith(u'#')) return true;
        if (!value.startsWith(u"data:"))
            return Refuse(reason_, "the SVG drawing refers to a file outside it (" +
                                       value.left(80).toString().toStdString() + ")");
        // Decoded as Qt SVG decodes it: what follows the last "base64,".
        const qsizetype base64 = value.lastIndexOf(u"base64,");
        if (base64 < 0) return Refuse(reason_, "an embedded picture of the SVG drawing is not in base64");
        return Picture(QByteArray::fromBase64(value.mid(base64 + 7).toLatin1()));
    }

    bool Picture(const QByteArray& data) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
        if (imaging::PngHasCompressedText(bytes, static_cast<std::size_t>(data.size())))
            return Refuse(reason_, "an embedded PNG picture of the SVG drawing holds compressed text");
        if (imaging::PngIsCutShort(bytes, static_cast<std::size_t>(data.size())))
            return Refuse(reason_, "an embedded PNG picture of the SVG drawing is cut short");
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        // Found by content, as QImage::fromData finds it.
        QImageReader reader(&buffer);
        const QByteArray format = reader.format();
        bool known = false;
        for (const char* allowed : kEmbeddedFormats) known |= format == allowed;
        if (!known) return Refuse(reason_, "an embedded picture of the SVG drawing is not a PNG, JPEG or GIF picture");
        const QSize size = reader.size();
        if (!size.isValid() || size.isEmpty())
            return Refuse(reason_, "an embedded picture of the SVG drawing cannot be read");
        return Charge(kBytesPerPicturePixel * static_cast<std::uint64_t>(size.width()) *
                      static_cast<std::uint64_t>(size.height()));
    }

    std::uint64_t budget_;
    SvgDialContent& content_;
    std::string& reason_;
    std::vector<Node> nodes_;
    std::vector<int> open_;  // the elements not yet ended, outermost first
    QHash<QString, int> ids_;
};

}  // namespace

bool CheckSvgDial(const QByteArray& text, std::uint64_t budget, SvgDialContent& content, std::string& reason) {
    content = {};
    Scan scan(budget, content, reason);
    QXmlStreamReader xml(text);
    // As Qt SVG reads it: prefixes such as xlink: need no declaration.
    xml.setNamespaceProcessing(false);
    int styleDepth = 0;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (!scan.Element(xml)) return false;
            if (styleDepth > 0 || xml.qualifiedName() == u"style" || xml.qualifiedName().endsWith(u":style"))
                ++styleDepth;
            break;
        case QXmlStreamReader::EndElement:
            scan.End();
            if (styleDepth > 0) --styleDepth;
            break;
        case QXmlStreamReader::Characters:
            if (!scan.Text(xml.text(), styleDepth > 0)) return false;
            break;
        case QXmlStreamReader::ProcessingInstruction:
            // <?xml-stylesheet href=...?> makes Qt SVG read that file.
            return Refuse(reason, "the SVG drawing holds a processing instruction (a style sheet outside it)");
        case QXmlStreamReader::DTD:
            for (const QXmlStreamEntityDeclaration& entity : xml.entityDeclarations())
                if (!entity.systemId().isEmpty() || !entity.publicId().isEmpty())
                    return Refuse(reason, "the SVG drawing declares an entity outside its file");
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
        return Refuse(reason, "not an SVG drawing that can be read (" + xml.errorString().toStdString() + ")");
    if (content.elements == 0) return Refuse(reason, "not an SVG drawing that can be read (no elements)");
    return scan.ExpandedWithinBounds();
}
