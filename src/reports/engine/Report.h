#pragma once

#include "data/Dataset.h"
#include "reports/engine/ReportLayout.h"

#include <QLocale>
#include <QPainter>
#include <QPicture>
#include <QRectF>
#include <QVariant>

#include <memory>
#include <vector>

namespace reports {

// One query dataset of a loaded report: its component name, its named
// parameters and, once opened, its rows (read-only, held on the client).
class ReportQuery {
public:
    explicit ReportQuery(QueryDataset definition);

    const QString& componentName() const { return m_definition.name; }
    const QueryDataset& definition() const { return m_definition; }

    // Parameters are looked up by name, exactly as spelt. Throws
    // platform::Failure for a name the query does not have.
    void setParamByName(const QString& name, const QVariant& value);
    QVariant paramByName(const QString& name) const;

    bool isOpen() const { return m_open; }
    void setResult(QList<data::FieldDef> fields, QList<data::Row> rows);
    const QList<data::FieldDef>& fields() const { return m_fields; }
    const QList<data::Row>& rows() const { return m_rows; }
    int fieldIndex(const QString& name) const;

private:
    int parameterIndex(const QString& name) const;

    QueryDataset m_definition;
    QList<QVariant> m_values;
    bool m_open = false;
    QList<data::FieldDef> m_fields;
    QList<data::Row> m_rows;
};

// What preparation put where on a page, in millimetres from the page's top
// left corner: for the preview's tests and the geometry checks.
struct PlacedText {
    QString name;
    QRectF box;
    QStringList lines; // the lines printed, after wrapping and cutting
};

struct PlacedBand {
    ReportBand::Kind kind;
    QString name;
    QRectF rect;
    QList<PlacedText> texts;
};

// One prepared page: its picture, in points (1/72 inch) from the page's top
// left corner, drawn the same way by the preview, the printer and the PDF
// export.
struct PreparedPage {
    QPicture picture;
    QList<PlacedBand> bands;
};

// A loaded layout, its query datasets and, once prepared, its pages.
class Report {
public:
    explicit Report(ReportLayout layout);
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    const ReportLayout& layout() const { return m_layout; }
    QList<ReportQuery*> queries() const;
    ReportQuery* query(const QString& componentName) const;

    // Lays the bands out over the queries' rows and paints each page once.
    // The locale gives the date and time separators of date-time formats.
    void prepare(const QLocale& locale = QLocale());

    int preparedPageCount() const { return int(m_pages.size()); }
    // Page `number`, from 1. Throws platform::Failure for a page that was
    // never prepared.
    const PreparedPage& preparedPage(int number) const;
    const QPicture& page(int number) const { return preparedPage(number).picture; }

    // The page size in points.
    QSizeF pageSizePoints() const;

private:
    ReportLayout m_layout;
    std::vector<std::unique_ptr<ReportQuery>> m_queries;
    std::vector<PreparedPage> m_pages;
};

// Points per millimetre.
inline constexpr double pointsPerMm = 72.0 / 25.4;

// Draws a page picture at the painter's origin so that each of its points
// covers `pixelsPerPoint` units of the painter (1 on a 72 dpi PDF page).
void drawPage(QPainter& painter, const QPicture& page, double pixelsPerPoint);

// A date-time in a display format whose letters are yyyy/yy (year), mm/m
// (month, or minutes right after hours), dd/d, hh/h, nn/n (minutes), ss/s,
// with "/" and ":" standing for the locale's date and time separators and
// quoted text kept as it is.
QString formatDateTime(const QDateTime& value, const QString& format, const QLocale& locale);
QChar dateSeparator(const QLocale& locale);
QChar timeSeparator(const QLocale& locale);

} // namespace reports
