#pragma once

#include <QColor>
#include <QList>
#include <QString>

namespace reports {

// Sizes and positions are in millimetres, font sizes in points.
struct FontSpec {
    QString family;
    double size = 0;
    bool bold = false;
    bool italic = false;

    bool operator==(const FontSpec&) const = default;
};

enum class Side { Left = 0x1, Top = 0x2, Right = 0x4, Bottom = 0x8 };

// Which sides of a box carry a frame line.
struct FrameSides {
    int sides = 0;

    bool has(Side side) const { return sides & int(side); }
    bool operator==(const FrameSides&) const = default;
};

enum class TextAlignment { Left, Center, Right };

// A label (fixed text) or a data field (a value of the band's dataset) in a
// band. A width of 0 sizes the box to its text; a height of 0 runs the box
// to the bottom of its band.
struct ReportElement {
    enum class Kind { Label, Field };

    Kind kind = Kind::Label;
    QString name;
    QString text;    // labels
    QString dataset; // fields: the query's component name
    QString field;   // fields: the column
    QString format;  // fields: a date-time display format such as "yyyy/mm/dd hh:mm:ss"
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    FontSpec font; // an empty family takes the report's font
    QColor color = Qt::black;
    TextAlignment alignment = TextAlignment::Left;
    bool wordWrap = false;
    FrameSides frame;

    bool operator==(const ReportElement&) const = default;
};

struct ReportBand {
    enum class Kind { Title, ColumnHeader, Detail, Summary };

    Kind kind = Kind::Detail;
    QString name;
    double height = 0;
    QColor color = Qt::white;
    FrameSides frame;
    QList<ReportElement> elements;

    bool operator==(const ReportBand&) const = default;
};

// A named parameter of a query and the procedure parameter it is passed as.
struct QueryParameter {
    enum class Type { Integer, Text };

    QString name;
    Type type = Type::Integer;
    QString procedureParameter;

    bool operator==(const QueryParameter&) const = default;
};

// A query dataset: one of the vault's query procedures with its parameters
// bound by name. Layouts name procedures, never statements.
struct QueryDataset {
    QString name; // the component name the program's hooks look for
    QString procedure;
    QList<QueryParameter> parameters;

    bool operator==(const QueryDataset&) const = default;
};

struct PageSetup {
    double width = 210;
    double height = 297;
    double leftMargin = 10;
    double topMargin = 10;
    double rightMargin = 10;
    double bottomMargin = 10;

    double bandWidth() const { return width - leftMargin - rightMargin; }
    bool operator==(const PageSetup&) const = default;
};

struct ReportLayout {
    QString name;
    QString title;
    PageSetup page;
    FontSpec font{QStringLiteral("Arial"), 10};
    QList<QueryDataset> queries;
    // The query whose rows the detail band prints, one band per row.
    QString detailDataset;
    QList<ReportBand> bands;

    const ReportBand* band(ReportBand::Kind kind) const;
    bool operator==(const ReportLayout&) const = default;
};

// The family a layout's font name stands for on this system: the metric
// twins of the Windows fonts, as the rest of the program uses.
QString installedFamily(const QString& family);

} // namespace reports
