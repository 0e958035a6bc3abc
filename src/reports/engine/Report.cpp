/*
 * Turns a report layout and its query results into prepared pages. Report owns one ReportQuery per
 * query of the layout; a caller fills their parameters, has them opened so setResult stores fields
 * and rows, then calls prepare. prepare runs PagePainter, which walks the title, column header,
 * detail rows and summary top to bottom in millimetres, paints each band into the current page's
 * QPicture in points and starts a new page, repeating the header, when a detail or summary band
 * overflows. Each page also records where its bands and texts were placed. drawPage replays a page
 * at any scale, and formatDateTime renders date fields with a format string.
 */
#include "reports/engine/Report.h"

#include "platform/Failure.h"

#include <QFontMetricsF>
#include <QHash>
#include <QtMath>
#include <QPainter>
#include <QTextLayout>

namespace reports {

using platform::Failure;

// One value slot per declared parameter, all null at first, so an index from parameterIndex is
// always in range.
ReportQuery::ReportQuery(QueryDataset definition) : m_definition(std::move(definition))
{
    m_values.resize(m_definition.parameters.size());
}

// Names match exactly and the first match wins; an unknown name throws, unlike fieldIndex, which
// returns -1.
int ReportQuery::parameterIndex(const QString& name) const
{
    for (qsizetype i = 0; i < m_definition.parameters.size(); ++i) {
        if (m_definition.parameters[i].name == name)
            return int(i);
    }
    throw Failure(QStringLiteral("The query %1 has no parameter named %2.").arg(componentName(), name));
}

void ReportQuery::setParamByName(const QString& name, const QVariant& value)
{
    m_values[parameterIndex(name)] = value;
}

QVariant ReportQuery::paramByName(const QString& name) const
{
    return m_values[parameterIndex(name)];
}

// Replaces any earlier result.
void ReportQuery::setResult(QList<data::FieldDef> fields, QList<data::Row> rows)
{
    m_fields = std::move(fields);
    m_rows = std::move(rows);
    m_open = true;
}

// Case-insensitive, first match wins; -1 leaves the decision to the caller, and textOf turns it
// into a Failure.
int ReportQuery::fieldIndex(const QString& name) const
{
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

void drawPage(QPainter& painter, const QPicture& page, double pixelsPerPoint)
{
    // A picture plays back scaled by the device's resolution over its own, to
    // keep its size in inches; pages are in points, so that is undone here.
    const QPaintDevice* device = painter.device();
    // Example: a 300 dpi device and a 72 dpi picture give 300/72 ≈ 4.17, and dividing the scale by
    // it leaves pixelsPerPoint alone to set the size; without a device nothing is undone.
    const double playX = device ? double(device->logicalDpiX()) / page.logicalDpiX() : 1;
    const double playY = device ? double(device->logicalDpiY()) / page.logicalDpiY() : 1;
    painter.save();
    painter.scale(pixelsPerPoint / playX, pixelsPerPoint / playY);
    painter.drawPicture(QPointF(0, 0), page);
    painter.restore();
}

QChar dateSeparator(const QLocale& locale)
{
    // The first character of the short date format that is not a letter, a space or a quote, e.g.
    // '.' for "dd.MM.yyyy"; '/' when there is none.
    for (const QChar c : locale.dateFormat(QLocale::ShortFormat)) {
        if (!c.isLetter() && !c.isSpace() && c != QLatin1Char('\''))
            return c;
    }
    return QLatin1Char('/');
}

QChar timeSeparator(const QLocale& locale)
{
    // Same search over the short time format, with ':' when none is found.
    for (const QChar c : locale.timeFormat(QLocale::ShortFormat)) {
        if (!c.isLetter() && !c.isSpace() && c != QLatin1Char('\''))
            return c;
    }
    return QLatin1Char(':');
}

// Letters are read case-insensitively in runs of one character: a run of two or more pads to two
// digits, except y, where three or more gives four digits and fewer the year modulo 100. An
// invalid value gives an empty text.
QString formatDateTime(const QDateTime& value, const QString& format, const QLocale& locale)
{
    if (!value.isValid())
        return {};
    const QDate date = value.date();
    const QTime time = value.time();
    const auto padded = [](int number, int digits) {
        return QStringLiteral("%1").arg(number, digits, 10, QLatin1Char('0'));
    };
    QString result;
    bool afterHour = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i].toLower();
        // Quoted text is copied without its quotes; an unclosed quote runs to the end of the
        // format.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype end = format.indexOf(format[i], i + 1);
            result += format.mid(i + 1, (end < 0 ? format.size() : end) - i - 1);
            i = end < 0 ? format.size() : end + 1;
            continue;
        }
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run].toLower() == c)
            ++run;
        const int digits = run >= 2 ? 2 : 1;
        if (c == QLatin1Char('y')) {
            result += run >= 3 ? padded(date.year(), 4) : padded(date.year() % 100, 2);
        } else if (c == QLatin1Char('m')) {
            // An m run directly after an hour run means minutes, as in "hh:mm"; otherwise month,
            // as in "dd/mm/yy". The flag is cleared once used, and no letter other than h or m
            // changes it.
            result += padded(afterHour ? time.minute() : date.month(), digits);
            afterHour = false;
        } else if (c == QLatin1Char('d')) {
            result += padded(date.day(), digits);
        } else if (c == QLatin1Char('h')) {
            result += padded(time.hour(), digits);
            afterHour = true;
        } else if (c == QLatin1Char('n')) {
            result += padded(time.minute(), digits);
        } else if (c == QLatin1Char('s')) {
            result += padded(time.second(), digits);
        } else if (c == QLatin1Char('/')) {
            // Each '/' or ':' in a run becomes the locale's separator, e.g. "d/m" for day 5, month
            // 3 with a '.' locale gives "5.3".
            result += QString(run, dateSeparator(locale));
        } else if (c == QLatin1Char(':')) {
            result += QString(run, timeSeparator(locale));
        } else {
            // Other characters, including unknown letters, are copied as they stand.
            result += format.mid(i, run);
        }
        i += run;
    }
    return result;
}

namespace {

// Fonts measured and drawn in the page picture's own units, which are
// points: a picture keeps the size a text had on it wherever it is played.
class FontCache {
public:
    // The resolution of the device fonts are measured on, which for PagePainter is its measuring
    // picture.
    explicit FontCache(const QPaintDevice& device) : m_dpi(device.logicalDpiY()) {}

    struct Entry {
        QFont font;
        QFontMetricsF metrics;
    };

    const Entry& get(const FontSpec& spec, const QPaintDevice* device)
    {
        // One entry per family, size, bold and italic combination.
        const QString key = spec.family + QLatin1Char('|') + QString::number(spec.size) + QLatin1Char('|') +
                            QLatin1Char(spec.bold ? 'b' : '-') + QLatin1Char(spec.italic ? 'i' : '-');
        auto found = m_entries.find(key);
        if (found == m_entries.end()) {
            QFont font(installedFamily(spec.family));
            // Shrinking by 72/dpi makes a font of spec.size points span spec.size device units,
            // which the picture treats as points: with dpi 96, size 10 becomes 7.5, i.e. 10 units
            // at 96 dpi.
            font.setPointSizeF(spec.size * 72.0 / m_dpi);
            font.setBold(spec.bold);
            font.setItalic(spec.italic);
            font.setKerning(true);
            found = m_entries.insert(key, Entry{font, QFontMetricsF(font, device)});
        }
        return *found;
    }

private:
    int m_dpi;
    QHash<QString, Entry> m_entries;
};

FontSpec effectiveFont(const FontSpec& element, const FontSpec& report)
{
    // Family and size come from the report unless the element sets them, but bold and italic
    // always come from the element.
    FontSpec font = report;
    if (!element.family.isEmpty())
        font.family = element.family;
    if (element.size > 0)
        font.size = element.size;
    font.bold = element.bold;
    font.italic = element.italic;
    return font;
}

QRectF toPoints(const QRectF& mm)
{
    // Bands and elements are laid out in millimetres; only painting uses points.
    return {mm.x() * pointsPerMm, mm.y() * pointsPerMm, mm.width() * pointsPerMm, mm.height() * pointsPerMm};
}

void drawFrame(QPainter& painter, const QRectF& rect, FrameSides frame)
{
    // Each flagged side is one line along that edge of the rectangle.
    if (frame.has(Side::Left))
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
    if (frame.has(Side::Top))
        painter.drawLine(rect.topLeft(), rect.topRight());
    if (frame.has(Side::Right))
        painter.drawLine(rect.topRight(), rect.bottomRight());
    if (frame.has(Side::Bottom))
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
}

// Paints the pages one after another as the bands are placed.
class PagePainter {
public:
    // m_measure is declared before m_fonts, so it exists when the font cache reads its resolution
    // here.
    PagePainter(const ReportLayout& layout, const ReportQuery* detail, const QLocale& locale,
                std::vector<PreparedPage>& pages)
        : m_layout(layout),
          m_detail(detail),
          m_locale(locale),
          m_pages(pages),
          m_fonts(m_measure)
    {
        // The width is in points; square caps extend each line by half its width so that frame
        // corners meet.
        m_framePen = QPen(Qt::black, 0.75);
        m_framePen.setCapStyle(Qt::SquareCap);
    }

    void run()
    {
        // A missing band kind is skipped. Even with no bands, one empty page results.
        const ReportBand* title = m_layout.band(ReportBand::Kind::Title);
        const ReportBand* header = m_layout.band(ReportBand::Kind::ColumnHeader);
        const ReportBand* detail = m_layout.band(ReportBand::Kind::Detail);
        const ReportBand* summary = m_layout.band(ReportBand::Kind::Summary);
        const int rowCount = m_detail ? int(m_detail->rows().size()) : 0;

        m_header = header;
        startPage();
        // The title is printed with the first row current.
        if (title)
            place(*title, rowCount > 0 ? 0 : -1, false);
        if (header)
            place(*header, rowCount > 0 ? 0 : -1, false);
        if (detail) {
            for (int row = 0; row < rowCount; ++row)
                place(*detail, row, true);
        }
        if (summary)
            place(*summary, rowCount - 1, true);
        finishPage();
    }

private:
    // In millimetres from the page's top edge.
    double bottomLimit() const { return m_layout.page.height - m_layout.page.bottomMargin; }

    void startPage()
    {
        // The painter ends on the previous page before a new element may move the vector, so it
        // never draws into a stale picture.
        m_pages.emplace_back();
        m_painter.begin(&m_pages.back().picture);
        m_painter.setRenderHint(QPainter::TextAntialiasing);
        m_y = m_layout.page.topMargin;
    }

    void finishPage()
    {
        m_painter.end();
        // The picture's bounds are the whole page, not just what was drawn,
        // so that views size it as a page.
        const QSizeF size = QSizeF(m_layout.page.width, m_layout.page.height) * pointsPerMm;
        // Rounded up to whole units, e.g. a width of 595.3 points becomes 596.
        m_pages.back().picture.setBoundingRect(QRect(0, 0, qCeil(size.width()), qCeil(size.height())));
    }

    // Places a band at the current position; one that does not fit goes to
    // a new page, below that page's column header.
    void place(const ReportBand& band, int row, bool mayBreak)
    {
        // A break needs the band to overflow the bottom margin and the page to hold something
        // already; without the second test a band taller than the page would start new pages
        // forever, so it is drawn past the margin instead. The 1e-9 keeps rounding from causing a
        // break.
        if (mayBreak && m_y + band.height > bottomLimit() + 1e-9 && m_y > m_layout.page.topMargin + 1e-9) {
            finishPage();
            startPage();
            // The header is repeated with the row that caused the break.
            if (m_header)
                paintBand(*m_header, row);
        }
        paintBand(band, row);
    }

    void paintBand(const ReportBand& band, int row)
    {
        const QRectF rect(m_layout.page.leftMargin, m_y, m_layout.page.bandWidth(), band.height);
        PlacedBand placed{band.kind, band.name, rect, {}};
        const QRectF bandPoints = toPoints(rect);
        // Background first, then the element texts, then the band frame over both.
        m_painter.fillRect(bandPoints, band.color);
        for (const ReportElement& element : band.elements)
            placed.texts.append(paintElement(element, rect, row));
        m_painter.setPen(m_framePen);
        drawFrame(m_painter, bandPoints, band.frame);
        m_pages.back().bands.append(placed);
        // Bands never grow: the position always advances by the declared height.
        m_y += band.height;
    }

    QString textOf(const ReportElement& element, int row) const
    {
        if (element.kind == ReportElement::Kind::Label)
            return element.text;
        // Field texts come only from the detail dataset; elements naming another dataset, or a
        // band without a current row, print nothing.
        if (!m_detail || element.dataset != m_detail->componentName() || row < 0)
            return {};
        const int column = m_detail->fieldIndex(element.field);
        if (column < 0)
            throw Failure(QStringLiteral("The dataset %1 has no field named %2.").arg(element.dataset, element.field));
        const QVariant& value = m_detail->rows()[row][column];
        const data::FieldDef& field = m_detail->fields()[column];
        if (value.isNull())
            return {};
        // A format applies only to date-time fields; every other field uses its field's own text.
        if (field.kind == data::FieldKind::DateTime && !element.format.isEmpty())
            return formatDateTime(value.toDateTime(), element.format, m_locale);
        return data::fieldText(field, value);
    }

    PlacedText paintElement(const ReportElement& element, const QRectF& band, int row)
    {
        const QString text = textOf(element, row);
        const FontCache::Entry& font = m_fonts.get(effectiveFont(element.font, m_layout.font), &m_measure);
        const double left = band.x() + element.left;
        const double top = band.y() + element.top;
        // A width of zero means the text's natural width, converted from points back to
        // millimetres.
        const double width = element.width > 0 ? element.width : font.metrics.horizontalAdvance(text) / pointsPerMm;
        // Texts never stretch their band: the box ends at the band's bottom
        // at the latest, and lines that do not fit it are cut.
        const double bottom = std::min(element.height > 0 ? top + element.height : band.bottom(), band.bottom());
        const QRectF box(left, top, width, std::max(0.0, bottom - top));
        const QRectF boxPoints = toPoints(box);

        QStringList lines;
        if (element.wordWrap && font.metrics.horizontalAdvance(text) > boxPoints.width())
            lines = wrap(text, font.font, boxPoints.width());
        else if (!text.isEmpty())
            lines.append(text);
        const double lineHeight = font.metrics.height();
        // Whole lines only, with a 0.01 tolerance: a box 30 points high with 14-point lines holds
        // 2.
        const int fitting = std::max(0, int((boxPoints.height() + 0.01) / lineHeight));
        if (lines.size() > fitting)
            lines.resize(fitting);

        m_painter.setFont(font.font);
        m_painter.setPen(element.color);
        double baseline = boxPoints.y() + font.metrics.ascent();
        for (const QString& line : lines) {
            double x = boxPoints.x();
            if (element.alignment != TextAlignment::Left) {
                // The free width goes to the left for right alignment and is halved for centring;
                // it can be negative when the text is wider than the box.
                const double free = boxPoints.width() - font.metrics.horizontalAdvance(line);
                x += element.alignment == TextAlignment::Center ? free / 2 : free;
            }
            m_painter.drawText(QPointF(x, baseline), line);
            baseline += lineHeight;
        }
        if (element.frame.sides) {
            m_painter.setPen(m_framePen);
            drawFrame(m_painter, boxPoints, element.frame);
        }
        // The box in millimetres and only the lines drawn, after cutting.
        return {element.name, box, lines};
    }

    QStringList wrap(const QString& text, const QFont& font, double width) const
    {
        // Laid out against the measuring picture so that line breaks use the same metrics as
        // drawing.
        QTextLayout layout(text, font, const_cast<QPicture*>(&m_measure));
        QTextOption option;
        // A word longer than the width is broken inside rather than overflowing.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        QStringList lines;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // Trimmed so that the space at each break does not shift alignment.
            lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        return lines;
    }

    // Borrowed for the painter's lifetime, like m_pages, which receives the output pages.
    const ReportLayout& m_layout;
    const ReportQuery* m_detail;
    QLocale m_locale;
    std::vector<PreparedPage>& m_pages;
    QPicture m_measure;
    FontCache m_fonts;
    QPainter m_painter;
    QPen m_framePen;
    const ReportBand* m_header = nullptr;
    // The top of the next band, in millimetres from the page's top edge.
    double m_y = 0;
};

} // namespace

Report::Report(ReportLayout layout) : m_layout(std::move(layout))
{
    // One query per layout dataset, in layout order; the unique pointers keep each ReportQuery at
    // a fixed address for callers.
    for (const QueryDataset& query : m_layout.queries)
        m_queries.push_back(std::make_unique<ReportQuery>(query));
}

Report::~Report() = default;

// The report keeps ownership; the pointers stay valid while it lives.
QList<ReportQuery*> Report::queries() const
{
    QList<ReportQuery*> queries;
    for (const auto& query : m_queries)
        queries.append(query.get());
    return queries;
}

ReportQuery* Report::query(const QString& componentName) const
{
    for (const auto& query : m_queries) {
        if (query->componentName() == componentName)
            return query.get();
    }
    // No match yields nullptr, which prepare passes on as a report without detail rows.
    return nullptr;
}

void Report::prepare(const QLocale& locale)
{
    std::vector<PreparedPage> pages;
    // Built in a local vector and moved in only on success, so a throwing field lookup leaves the
    // earlier pages in place.
    PagePainter(m_layout, query(m_layout.detailDataset), locale, pages).run();
    m_pages = std::move(pages);
}

const PreparedPage& Report::preparedPage(int number) const
{
    // Page numbers start at 1.
    if (number < 1 || number > preparedPageCount())
        throw Failure(QStringLiteral("The report has no page %1; it has %2.").arg(number).arg(preparedPageCount()));
    return m_pages[size_t(number - 1)];
}

QSizeF Report::pageSizePoints() const
{
    // The unrounded page size, unlike the picture bounds set in finishPage.
    return QSizeF(m_layout.page.width, m_layout.page.height) * pointsPerMm;
}

} // namespace reports
