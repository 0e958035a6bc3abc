/*
 * Reads and writes the XML form of a ReportLayout. LayoutReader walks the text with one
 * QXmlStreamReader, using nextElement to step from child to child, and builds the page, font,
 * queries and bands; every element's attributes pass through Attributes, which refuses unknown
 * names and checks each value's form. Any problem throws a LayoutError carrying the reader's line
 * and column. Field datasets are collected while reading and checked once the whole file has been
 * read, because queries may come after the bands. writeLayoutText emits the reverse, leaving out
 * attributes that equal the reader's defaults, and writeLayoutFile saves through QSaveFile.
 */
#include "reports/engine/LayoutFile.h"

#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace reports {

LayoutError::LayoutError(QString message, qint64 line, qint64 column)
    : platform::Failure(QStringLiteral("Line %1, column %2: %3").arg(line).arg(column).arg(message)),
      m_line(line),
      m_column(column)
{}

namespace {

using Kind = ReportBand::Kind;

// A single table serves both directions: the reader maps text to kind and the writer maps kind to
// text, so an entry added here applies to both. It is built once, on the first call.
const QList<std::pair<Kind, QLatin1String>>& bandKinds()
{
    static const QList<std::pair<Kind, QLatin1String>> kinds = {{Kind::Title, QLatin1String("title")},
                                                                {Kind::ColumnHeader, QLatin1String("column-header")},
                                                                {Kind::Detail, QLatin1String("detail")},
                                                                {Kind::Summary, QLatin1String("summary")}};
    return kinds;
}

// The order of this table sets the word order that frameText writes: left top right bottom.
const QList<std::pair<Side, QLatin1String>>& sideNames()
{
    static const QList<std::pair<Side, QLatin1String>> sides = {{Side::Left, QLatin1String("left")},
                                                                {Side::Top, QLatin1String("top")},
                                                                {Side::Right, QLatin1String("right")},
                                                                {Side::Bottom, QLatin1String("bottom")}};
    return sides;
}

// Reads one element's attributes, refusing any it does not know, so that a
// misspelt attribute is reported instead of silently ignored.
class Attributes {
public:
    // Checks every attribute name against the known list before keeping any of them, and fails at
    // the first unknown one. For example, <band kind="detail" heigth="5"> fails with "<band> has
    // no attribute "heigth"". The reader is kept by reference, so fail reports wherever the reader
    // stands at the moment of failing.
    Attributes(QXmlStreamReader& reader, std::initializer_list<const char*> known) : m_reader(reader)
    {
        const QXmlStreamAttributes attributes = reader.attributes();
        for (const QXmlStreamAttribute& attribute : attributes) {
            bool isKnown = false;
            for (const char* name : known)
                isKnown = isKnown || attribute.name() == QLatin1String(name);
            if (!isKnown)
                fail(QStringLiteral("<%1> has no attribute \"%2\"")
                         .arg(reader.name().toString(), attribute.name().toString()));
        }
        // The attributes are kept because the reader moves on to the element's children while
        // values are still being read.
        m_attributes = attributes;
    }

    // Columns are numbered the same way as in LayoutReader::fail.
    [[noreturn]] void fail(const QString& message) const
    {
        throw LayoutError(message, m_reader.lineNumber(), m_reader.columnNumber() + 1);
    }

    bool has(const char* name) const { return m_attributes.hasAttribute(QLatin1String(name)); }

    // An attribute that is present but empty returns an empty string, not the fallback.
    QString text(const char* name, const QString& fallback = {}) const
    {
        return has(name) ? m_attributes.value(QLatin1String(name)).toString() : fallback;
    }

    // Only presence is checked: name="" passes with an empty value.
    QString required(const char* name) const
    {
        if (!has(name))
            fail(
                QStringLiteral("<%1> needs the attribute \"%2\"").arg(m_reader.name().toString(), QLatin1String(name)));
        return text(name);
    }

    // An absent attribute gives the fallback, unless isRequired is set, in which case required()
    // throws. A present value must parse as a number and be 0 or more, so "-1" and "abc" both
    // fail. Negative sizes and margins can therefore never enter a layout.
    double number(const char* name, double fallback = 0, bool isRequired = false) const
    {
        if (!has(name)) {
            if (isRequired)
                required(name);
            return fallback;
        }
        bool ok = false;
        const double value = text(name).toDouble(&ok);
        if (!ok || value < 0)
            fail(QStringLiteral("\"%1\" must be a number of 0 or more, not \"%2\"")
                     .arg(QLatin1String(name), text(name)));
        return value;
    }

    // An absent attribute counts as false. Only the exact lowercase words are accepted, so "True"
    // or "1" fails.
    bool flag(const char* name) const
    {
        const QString value = text(name, QStringLiteral("false"));
        if (value == QLatin1String("true"))
            return true;
        if (value != QLatin1String("false"))
            fail(QStringLiteral("\"%1\" must be true or false, not \"%2\"").arg(QLatin1String(name), value));
        return false;
    }

    // QColor::fromString also accepts names such as "red", which the '#' test refuses. Any '#'
    // form that QColor accepts passes.
    QColor color(const char* name, QColor fallback) const
    {
        if (!has(name))
            return fallback;
        const QColor value = QColor::fromString(text(name));
        if (!value.isValid() || !text(name).startsWith(QLatin1Char('#')))
            fail(QStringLiteral("\"%1\" must be a colour written #rrggbb, not \"%2\"")
                     .arg(QLatin1String(name), text(name)));
        return value;
    }

    // The value is a list of space-separated words, and repeated spaces are skipped. An absent or
    // empty value gives no sides. Repeated words OR together, so "left right left" gives
    // Left|Right. Any other word fails.
    FrameSides frame(const char* name) const
    {
        FrameSides frame;
        for (const QString& word : text(name).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            bool found = false;
            for (const auto& [side, sideName] : sideNames()) {
                if (word == sideName) {
                    frame.sides |= int(side);
                    found = true;
                }
            }
            if (!found)
                fail(QStringLiteral("\"%1\" lists sides from left, top, right and bottom; \"%2\" is none of them")
                         .arg(QLatin1String(name), word));
        }
        return frame;
    }

private:
    QXmlStreamReader& m_reader;
    QXmlStreamAttributes m_attributes;
};

// Each read method is entered with the reader on its element's start tag, and returns once
// nextElement has reached that element's end tag. That invariant lets every loop treat an end tag
// as the end of its own element. m_fieldPlaces gathers the field references for checkReferences.
class LayoutReader {
public:
    explicit LayoutReader(const QByteArray& text) : m_reader(text) {}

    // Below the <report> root, the children may come in any order and may repeat: a later <page>
    // or <font> replaces an earlier one, and each <query> or <band> is appended in file order.
    ReportLayout read()
    {
        // The document start, an XML declaration, comments and whitespace before the root are all
        // skipped by nextElement.
        if (!nextElement())
            fail(QStringLiteral("the file holds no layout"));
        if (m_reader.name() != QLatin1String("report"))
            fail(QStringLiteral("a layout starts with <report>, not <%1>").arg(m_reader.name().toString()));
        const Attributes attributes(m_reader, {"version", "name", "title", "detail-dataset"});
        const QString version = attributes.required("version");
        // The version is compared as text with the number, so "1.0" does not match 1.
        if (version != QString::number(layoutFormatVersion))
            fail(QStringLiteral("this program reads layout format version %1; the file has version %2")
                     .arg(layoutFormatVersion)
                     .arg(version));
        ReportLayout layout;
        layout.name = attributes.text("name");
        layout.title = attributes.text("title");
        layout.detailDataset = attributes.text("detail-dataset");
        bool hasPage = false;
        // The loop ends at </report>; nothing after that end tag is read.
        while (nextElement()) {
            const auto name = m_reader.name();
            if (name == QLatin1String("page")) {
                layout.page = readPage();
                hasPage = true;
            } else if (name == QLatin1String("font")) {
                const Attributes font(m_reader, {"family", "size", "bold", "italic"});
                // The family and size are required here, while bold and italic default to false.
                layout.font = {font.required("family"), font.number("size", 0, true), font.flag("bold"),
                               font.flag("italic")};
                // <font> carries only attributes; a child element fails.
                skipToEnd();
            } else if (name == QLatin1String("query")) {
                layout.queries.append(readQuery());
            } else if (name == QLatin1String("band")) {
                layout.bands.append(readBand());
            } else if (name == QLatin1String("sql")) {
                fail(QStringLiteral("a layout cannot hold SQL text; a <query> names one of the vault's query "
                                    "procedures"));
            } else {
                fail(QStringLiteral("<report> cannot hold <%1>").arg(name.toString()));
            }
        }
        if (m_reader.hasError())
            fail(m_reader.errorString());
        // <page> is required; without <font>, the layout keeps the font ReportLayout starts with.
        if (!hasPage)
            fail(QStringLiteral("the layout has no <page>"));
        // Runs only after every query has been read, since fields may name queries declared later
        // in the file.
        checkReferences(layout);
        return layout;
    }

private:
    // Columns count from 1, as editors show them; the reader's from 0.
    [[noreturn]] void fail(const QString& message) const
    {
        throw LayoutError(message, m_reader.lineNumber(), m_reader.columnNumber() + 1);
    }

    // The next start element inside the current one; false at its end.
    bool nextElement()
    {
        while (!m_reader.atEnd()) {
            switch (m_reader.readNext()) {
            case QXmlStreamReader::StartElement:
                return true;
            case QXmlStreamReader::EndElement:
                return false;
            case QXmlStreamReader::Characters:
                // Text between elements must be whitespace only: "<page/>x" fails, quoting "x".
                if (!m_reader.isWhitespace())
                    fail(QStringLiteral("text \"%1\" stands outside any attribute")
                             .arg(m_reader.text().toString().trimmed()));
                break;
            default:
                break;
            }
        }
        if (m_reader.hasError())
            fail(m_reader.errorString());
        return false;
    }

    // For elements that take no children. An empty tag such as <page/> yields a start and an end
    // token, so a single nextElement returns false.
    void skipToEnd()
    {
        if (nextElement())
            fail(QStringLiteral("<%1> cannot hold other elements").arg(m_reader.name().toString()));
    }

    PageSetup readPage()
    {
        const Attributes attributes(m_reader,
                                    {"width", "height", "left-margin", "top-margin", "right-margin", "bottom-margin"});
        PageSetup page;
        // Each attribute falls back to PageSetup's own default for that member, so <page/> on its
        // own gives the default page.
        page.width = attributes.number("width", page.width);
        page.height = attributes.number("height", page.height);
        page.leftMargin = attributes.number("left-margin", page.leftMargin);
        page.topMargin = attributes.number("top-margin", page.topMargin);
        page.rightMargin = attributes.number("right-margin", page.rightMargin);
        page.bottomMargin = attributes.number("bottom-margin", page.bottomMargin);
        // The check runs after the defaults are applied, so omitted margins count too. For
        // example, height 297 with top and bottom margins of 150 fails, since 297 - 300 < 0.
        if (page.bandWidth() <= 0 || page.height - page.topMargin - page.bottomMargin <= 0)
            attributes.fail(QStringLiteral("the margins leave no room on the page"));
        skipToEnd();
        return page;
    }

    QueryDataset readQuery()
    {
        const Attributes attributes(m_reader, {"name", "procedure"});
        QueryDataset query;
        query.name = attributes.required("name");
        query.procedure = attributes.required("procedure");
        // The prefix test ignores case, so "USP_Q_Log" passes as well.
        if (!query.procedure.startsWith(QLatin1String("usp_q_"), Qt::CaseInsensitive))
            attributes.fail(QStringLiteral("\"%1\" is not a query procedure; a report reads through the vault's "
                                           "usp_q_ procedures only")
                                .arg(query.procedure));
        // Parameters are appended in file order.
        while (nextElement()) {
            if (m_reader.name() != QLatin1String("parameter"))
                fail(QStringLiteral("<query> holds only <parameter>, not <%1>").arg(m_reader.name().toString()));
            const Attributes parameter(m_reader, {"name", "type", "procedure-parameter"});
            QueryParameter bound;
            bound.name = parameter.required("name");
            // An absent type means integer, which leaves bound.type as QueryParameter sets it.
            const QString type = parameter.text("type", QStringLiteral("integer"));
            if (type == QLatin1String("text"))
                bound.type = QueryParameter::Type::Text;
            else if (type != QLatin1String("integer"))
                parameter.fail(QStringLiteral("a parameter's type is integer or text, not \"%1\"").arg(type));
            bound.procedureParameter = parameter.required("procedure-parameter");
            query.parameters.append(bound);
            skipToEnd();
        }
        return query;
    }

    ReportBand readBand()
    {
        const Attributes attributes(m_reader, {"kind", "name", "height", "color", "frame"});
        ReportBand band;
        const QString kind = attributes.required("kind");
        bool known = false;
        // Every table entry is compared, and a match sets the kind.
        for (const auto& [value, name] : bandKinds()) {
            if (kind == name) {
                band.kind = value;
                known = true;
            }
        }
        if (!known)
            attributes.fail(
                QStringLiteral("a band's kind is title, column-header, detail or summary, not \"%1\"").arg(kind));
        band.name = attributes.text("name");
        // A band's height is required, its colour defaults to white and its frame to no sides.
        band.height = attributes.number("height", 0, true);
        band.color = attributes.color("color", Qt::white);
        band.frame = attributes.frame("frame");
        while (nextElement()) {
            const auto name = m_reader.name();
            if (name != QLatin1String("label") && name != QLatin1String("field"))
                fail(QStringLiteral("<band> holds <label> and <field>, not <%1>").arg(name.toString()));
            // Labels and fields are kept in file order within the band.
            band.elements.append(readElement(name == QLatin1String("field")));
        }
        return band;
    }

    // Labels and fields share one attribute list, and the checks below then refuse the attributes
    // that belong to the other kind.
    ReportElement readElement(bool isField)
    {
        const Attributes attributes(m_reader,
                                    {"name", "text", "dataset", "field", "format", "left", "top", "width", "height",
                                     "font-family", "font-size", "bold", "italic", "color", "align", "wrap", "frame"});
        ReportElement element;
        element.kind = isField ? ReportElement::Kind::Field : ReportElement::Kind::Label;
        element.name = attributes.text("name");
        if (isField) {
            element.dataset = attributes.required("dataset");
            // Queries may follow the bands: the dataset is checked at the end,
            // but reported here.
            m_fieldPlaces.append({element.name, element.dataset, m_reader.lineNumber(), m_reader.columnNumber() + 1});
            element.field = attributes.required("field");
            element.format = attributes.text("format");
            if (attributes.has("text"))
                attributes.fail(QStringLiteral("a <field> shows its column; \"text\" belongs to a <label>"));
        } else {
            element.text = attributes.required("text");
            for (const char* fieldOnly : {"dataset", "field", "format"}) {
                if (attributes.has(fieldOnly))
                    attributes.fail(
                        QStringLiteral("\"%1\" belongs to a <field>, not a <label>").arg(QLatin1String(fieldOnly)));
            }
        }
        // left and top are required. Width, height and font size default to 0 and the font family
        // to empty: the same values the writer leaves out, so they read back unchanged.
        element.left = attributes.number("left", 0, true);
        element.top = attributes.number("top", 0, true);
        element.width = attributes.number("width");
        element.height = attributes.number("height");
        element.font = {attributes.text("font-family"), attributes.number("font-size"), attributes.flag("bold"),
                        attributes.flag("italic")};
        // Elements default to black, where bands default to white.
        element.color = attributes.color("color", Qt::black);
        const QString align = attributes.text("align", QStringLiteral("left"));
        if (align == QLatin1String("center"))
            element.alignment = TextAlignment::Center;
        else if (align == QLatin1String("right"))
            element.alignment = TextAlignment::Right;
        else if (align != QLatin1String("left"))
            attributes.fail(QStringLiteral("\"align\" is left, center or right, not \"%1\"").arg(align));
        element.wordWrap = attributes.flag("wrap");
        element.frame = attributes.frame("frame");
        skipToEnd();
        return element;
    }

    // An empty detail dataset is allowed; a non-empty one must name a query. A detail-dataset
    // error carries the reader's final position, while a field error carries the position stored
    // when that field was read.
    void checkReferences(const ReportLayout& layout) const
    {
        QSet<QString> queries;
        for (const QueryDataset& query : layout.queries)
            queries.insert(query.name);
        if (!layout.detailDataset.isEmpty() && !queries.contains(layout.detailDataset))
            fail(QStringLiteral("the detail dataset \"%1\" is not a query of this layout").arg(layout.detailDataset));
        for (const FieldPlace& field : m_fieldPlaces) {
            if (!queries.contains(field.dataset))
                throw LayoutError(QStringLiteral("the field \"%1\" reads the dataset \"%2\", which is not a query of "
                                                 "this layout")
                                      .arg(field.name, field.dataset),
                                  field.line, field.column);
        }
    }

    struct FieldPlace {
        QString name;
        QString dataset;
        qint64 line;
        qint64 column;
    };

    QXmlStreamReader m_reader;
    QList<FieldPlace> m_fieldPlaces;
};

// Twelve significant digits print 10.03 as "10.03" rather than with binary noise, and 0 as "0".
QString number(double value)
{
    return QString::number(value, 'g', 12);
}

// The reverse of Attributes::frame: Left|Right gives "left right", and no sides gives an empty
// string, in which case the writer omits the attribute.
QString frameText(FrameSides frame)
{
    QStringList words;
    for (const auto& [side, name] : sideNames()) {
        if (frame.has(side))
            words.append(name);
    }
    return words.join(QLatin1Char(' '));
}

} // namespace

ReportLayout readLayoutText(const QByteArray& text)
{
    return LayoutReader(text).read();
}

ReportLayout readLayoutFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened throws a plain Failure rather than a LayoutError.
    if (!file.open(QIODevice::ReadOnly))
        throw platform::Failure(QStringLiteral("Cannot read the report layout %1: %2").arg(path, file.errorString()));
    // A LayoutError is rethrown with the path in front of its message and the same line and
    // column; other failures pass through unchanged.
    try {
        return readLayoutText(file.readAll());
    } catch (const LayoutError& error) {
        throw LayoutError(path + QStringLiteral(": ") + error.message(), error.line(), error.column());
    }
}

// Writes the report's attributes, then the page, the font, the queries and the bands, in that
// order; the reader accepts any order.
QByteArray writeLayoutText(const ReportLayout& layout)
{
    QByteArray text;
    QXmlStreamWriter writer(&text);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(2);
    // No XML declaration: the first line is the <report> element with the
    // format version.
    writer.writeStartElement(QStringLiteral("report"));
    writer.writeAttribute(QStringLiteral("version"), QString::number(layoutFormatVersion));
    writer.writeAttribute(QStringLiteral("name"), layout.name);
    writer.writeAttribute(QStringLiteral("title"), layout.title);
    // An empty detail dataset is left out, and the reader reads it back as empty.
    if (!layout.detailDataset.isEmpty())
        writer.writeAttribute(QStringLiteral("detail-dataset"), layout.detailDataset);

    const PageSetup& page = layout.page;
    // Attributes written after writeEmptyElement go onto that element until the next element is
    // started.
    writer.writeEmptyElement(QStringLiteral("page"));
    writer.writeAttribute(QStringLiteral("width"), number(page.width));
    writer.writeAttribute(QStringLiteral("height"), number(page.height));
    writer.writeAttribute(QStringLiteral("left-margin"), number(page.leftMargin));
    writer.writeAttribute(QStringLiteral("top-margin"), number(page.topMargin));
    writer.writeAttribute(QStringLiteral("right-margin"), number(page.rightMargin));
    writer.writeAttribute(QStringLiteral("bottom-margin"), number(page.bottomMargin));

    writer.writeEmptyElement(QStringLiteral("font"));
    writer.writeAttribute(QStringLiteral("family"), layout.font.family);
    writer.writeAttribute(QStringLiteral("size"), number(layout.font.size));
    if (layout.font.bold)
        writer.writeAttribute(QStringLiteral("bold"), QStringLiteral("true"));
    if (layout.font.italic)
        writer.writeAttribute(QStringLiteral("italic"), QStringLiteral("true"));

    for (const QueryDataset& query : layout.queries) {
        writer.writeStartElement(QStringLiteral("query"));
        writer.writeAttribute(QStringLiteral("name"), query.name);
        writer.writeAttribute(QStringLiteral("procedure"), query.procedure);
        for (const QueryParameter& parameter : query.parameters) {
            writer.writeEmptyElement(QStringLiteral("parameter"));
            writer.writeAttribute(QStringLiteral("name"), parameter.name);
            writer.writeAttribute(QStringLiteral("type"), parameter.type == QueryParameter::Type::Text
                                                              ? QStringLiteral("text")
                                                              : QStringLiteral("integer"));
            writer.writeAttribute(QStringLiteral("procedure-parameter"), parameter.procedureParameter);
        }
        writer.writeEndElement();
    }

    for (const ReportBand& band : layout.bands) {
        writer.writeStartElement(QStringLiteral("band"));
        // The kind attribute is written only for a kind listed in bandKinds, and the reader
        // requires it.
        for (const auto& [kind, name] : bandKinds()) {
            if (kind == band.kind)
                writer.writeAttribute(QStringLiteral("kind"), name);
        }
        writer.writeAttribute(QStringLiteral("name"), band.name);
        writer.writeAttribute(QStringLiteral("height"), number(band.height));
        // QColor::name() gives #rrggbb, the form Attributes::color accepts. Band colours are
        // always written, even white.
        writer.writeAttribute(QStringLiteral("color"), band.color.name());
        if (band.frame.sides)
            writer.writeAttribute(QStringLiteral("frame"), frameText(band.frame));
        for (const ReportElement& element : band.elements) {
            const bool isField = element.kind == ReportElement::Kind::Field;
            writer.writeEmptyElement(isField ? QStringLiteral("field") : QStringLiteral("label"));
            writer.writeAttribute(QStringLiteral("name"), element.name);
            if (isField) {
                writer.writeAttribute(QStringLiteral("dataset"), element.dataset);
                writer.writeAttribute(QStringLiteral("field"), element.field);
                if (!element.format.isEmpty())
                    writer.writeAttribute(QStringLiteral("format"), element.format);
            } else {
                writer.writeAttribute(QStringLiteral("text"), element.text);
            }
            writer.writeAttribute(QStringLiteral("left"), number(element.left));
            writer.writeAttribute(QStringLiteral("top"), number(element.top));
            if (element.width > 0)
                writer.writeAttribute(QStringLiteral("width"), number(element.width));
            if (element.height > 0)
                writer.writeAttribute(QStringLiteral("height"), number(element.height));
            if (!element.font.family.isEmpty())
                writer.writeAttribute(QStringLiteral("font-family"), element.font.family);
            if (element.font.size > 0)
                writer.writeAttribute(QStringLiteral("font-size"), number(element.font.size));
            if (element.font.bold)
                writer.writeAttribute(QStringLiteral("bold"), QStringLiteral("true"));
            if (element.font.italic)
                writer.writeAttribute(QStringLiteral("italic"), QStringLiteral("true"));
            // Black is the reader's default for elements, so it is left out.
            if (element.color != QColor(Qt::black))
                writer.writeAttribute(QStringLiteral("color"), element.color.name());
            // Any alignment that is neither Left nor Center is written as "right".
            if (element.alignment != TextAlignment::Left)
                writer.writeAttribute(QStringLiteral("align"), element.alignment == TextAlignment::Center
                                                                   ? QStringLiteral("center")
                                                                   : QStringLiteral("right"));
            if (element.wordWrap)
                writer.writeAttribute(QStringLiteral("wrap"), QStringLiteral("true"));
            if (element.frame.sides)
                writer.writeAttribute(QStringLiteral("frame"), frameText(element.frame));
        }
        writer.writeEndElement();
    }
    writer.writeEndElement();
    // Auto-formatting opens with a line break; the version belongs on line 1.
    while (text.startsWith('\n'))
        text.remove(0, 1);
    // The text ends with a single line break.
    text.append('\n');
    return text;
}

// QSaveFile replaces the target only on commit, so a failed write leaves an existing file as it
// was. The conditions short-circuit: a failed open skips the write, and a failed write skips the
// commit.
void writeLayoutFile(const ReportLayout& layout, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(writeLayoutText(layout)) < 0 || !file.commit())
        throw platform::Failure(QStringLiteral("Cannot write the report layout %1: %2").arg(path, file.errorString()));
}

} // namespace reports
