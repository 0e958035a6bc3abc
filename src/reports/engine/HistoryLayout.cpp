/*
 * Builds the history report's layout in code: an A4 page, one query over the usp_q_Document_Log
 * procedure with the document number as its integer parameter, and four bands in the order title,
 * column header, detail and summary. The label and field helpers fill a ReportElement at a given
 * position and width; field always binds to the history query and turns word wrap on. The column
 * headings use the same left offsets and widths as the detail fields beneath them, so each heading
 * lines up with its column.
 */
#include "reports/engine/HistoryLayout.h"

namespace reports {

namespace {

using Kind = ReportElement::Kind;

const FontSpec arial10{QStringLiteral("Arial"), 10};
const FontSpec arial10Bold{QStringLiteral("Arial"), 10, true};

ReportElement label(const char* name, const char* text, double left, double top, double width, FontSpec font,
                    TextAlignment alignment = TextAlignment::Left)
{
    ReportElement element;
    element.kind = Kind::Label;
    element.name = QString::fromLatin1(name);
    element.text = QString::fromLatin1(text);
    element.left = left;
    element.top = top;
    element.width = width;
    element.font = std::move(font);
    element.alignment = alignment;
    return element;
}

ReportElement field(const char* name, const char* column, double left, double top, double width, FontSpec font,
                    TextAlignment alignment = TextAlignment::Left)
{
    ReportElement element;
    element.kind = Kind::Field;
    element.name = QString::fromLatin1(name);
    element.dataset = historyQueryName;
    element.field = QString::fromLatin1(column);
    element.left = left;
    element.top = top;
    element.width = width;
    element.font = std::move(font);
    element.alignment = alignment;
    element.wordWrap = true;
    return element;
}

// The union of the four side flags, for a band framed all round.
constexpr int allSides = int(Side::Left) | int(Side::Top) | int(Side::Right) | int(Side::Bottom);

} // namespace

ReportLayout historyLayout()
{
    ReportLayout layout;
    layout.name = QStringLiteral("QuickRep1");
    layout.title = QStringLiteral("Document History");
    // Bands are 189.97 mm wide, as the report has always printed them; the
    // odd 0.03 mm goes to the right margin so the page stays A4.
    layout.page = PageSetup{210, 297, 10, 10, 10.03, 10};
    layout.font = arial10;

    QueryDataset query;
    query.name = historyQueryName;
    query.procedure = QStringLiteral("usp_q_Document_Log");
    // The Document_No value the hooks set is passed to the procedure as its @ii_Document_No
    // parameter.
    query.parameters = {{documentNoParameter, QueryParameter::Type::Integer, QStringLiteral("@ii_Document_No")}};
    layout.queries = {query};
    layout.detailDataset = historyQueryName;

    // The heading takes the full band width so that centring it centres it on the page.
    const double bandWidth = layout.page.bandWidth();

    ReportBand title{ReportBand::Kind::Title, QStringLiteral("TitleBand1"), 21.96, Qt::white, {}, {}};
    ReportElement heading = label("QRLabel1", "Document History Report", 0, 6.35, bandWidth,
                                  FontSpec{QStringLiteral("Arial"), 22, true}, TextAlignment::Center);
    heading.color = Qt::blue;
    // A width of 0 means no width is set; the layout writer leaves the width attribute out for it.
    ReportElement number = field("QRDBText5", "Document_No", 35.98, 16.93, 0, arial10Bold);
    number.color = Qt::red;
    // Turns off the wrapping that field switches on, so the number stays on one line.
    number.wordWrap = false;
    title.elements = {heading, label("QRLabel2", "Document Number:", 2.12, 16.93, 0, arial10Bold), number};

    ReportBand header{
        ReportBand::Kind::ColumnHeader, QStringLiteral("ColumnHeaderBand1"), 8.47, Qt::white, {allSides}, {}};
    header.elements = {label("QRLabel3", "Description", 2.12, 0, 0, arial10Bold),
                       label("QRLabel4", "File Size", 76.2, 0, 23.55, arial10Bold, TextAlignment::Center),
                       label("QRLabel5", "Timestamp", 99.48, 0, 42.6, arial10Bold, TextAlignment::Center),
                       label("QRLabel6", "User", 141.82, 0, 0, arial10Bold)};

    // Only the left and right sides are framed, so consecutive rows join without a line between
    // them; the summary band's top side gives the line below the last row.
    ReportBand detail{ReportBand::Kind::Detail,
                      QStringLiteral("DetailBand1"),
                      5.03,
                      Qt::white,
                      {int(Side::Left) | int(Side::Right)},
                      {}};
    // The same left offset and width as the Timestamp heading.
    ReportElement timestamp = field("QRDBText3", "Timestamp", 99.48, 0, 42.6, arial10, TextAlignment::Center);
    timestamp.format = QStringLiteral("yyyy/mm/dd hh:mm:ss");
    detail.elements = {field("QRDBText1", "Log_Description", 2.12, 0, 74.35, arial10),
                       field("QRDBText2", "Document_File_Size", 76.2, 0, 23.55, arial10, TextAlignment::Center),
                       timestamp, field("QRDBText4", "User_Call_Name", 141.82, 0, 46.83, arial10)};

    ReportBand summary{
        ReportBand::Kind::Summary, QStringLiteral("SummaryBand1"), 10.58, Qt::white, {int(Side::Top)}, {}};

    // The bands are kept in this order, the order in which the layout writer emits them.
    layout.bands = {title, header, detail, summary};
    return layout;
}

} // namespace reports
