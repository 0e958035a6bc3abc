/*
 * Turns a prepared report into a PDF file in two passes: drawPages replays each page picture
 * through Qt's PDF writer into memory, then qpdf reopens those bytes, sets the Title, Author and
 * CreationDate entries of the information dictionary and writes the result to a buffer. Only that
 * buffer reaches the disk, through a QSaveFile, so a drawing or qpdf failure throws before any
 * file is touched.
 */
#include "reports/engine/PdfExport.h"

#include "platform/Failure.h"
#include "reports/engine/Report.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

namespace reports {

using platform::Failure;

// A zero offset gives "Z"; otherwise the sign, hours and minutes are split from seconds, e.g.
// -19800 s → 330 min → "-05'30'".
QString pdfDate(const QDateTime& time)
{
    const int offset = time.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    const QString zone = offset == 0 ? QStringLiteral("Z")
                                     : QStringLiteral("%1%2'%3'")
                                           .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                                           .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                                           .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("D:") + time.toString(QStringLiteral("yyyyMMddHHmmss")) + zone;
}

namespace {

// The pages drawn by Qt's PDF writer, in memory: A4 portrait at 72 dots per
// inch without margins, so a page picture's points are the PDF's points.
QByteArray drawPages(const Report& report, const std::function<void()>& afterEachPage)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter painter;
    for (int number = 1; number <= report.preparedPageCount(); ++number) {
        const QPicture& page = report.page(number);
        if (page.isNull())
            throw Failure(QStringLiteral("Page %1 of the report is empty and cannot be drawn.").arg(number));
        // The painter may only begin once, on the writer's first page; every later page must be
        // opened with newPage.
        if (number == 1) {
            if (!painter.begin(&writer))
                throw Failure(QStringLiteral("The PDF writer could not start."));
        } else if (!writer.newPage()) {
            throw Failure(QStringLiteral("The PDF writer could not add page %1.").arg(number));
        }
        // Scale 1, no offset: a point of the page is a point of the PDF.
        drawPage(painter, page, 1);
        if (afterEachPage)
            afterEachPage();
    }
    // Only reached with at least one page, because exportToPdf never calls this for an empty
    // report, so the painter has always begun.
    painter.end();
    return buffer.data();
}

std::string utf8(const QString& text)
{
    // toStdString yields UTF-8, which qpdf's newUnicodeString expects.
    return text.toStdString();
}

} // namespace

bool exportToPdf(const Report& report, const QString& path, const PdfInformation& information,
                 const std::function<void()>& afterEachPage)
{
    // Called outside the try block, so a page's Failure propagates as it is rather than being
    // rewrapped as a qpdf error.
    const QByteArray drawn = report.preparedPageCount() > 0 ? drawPages(report, afterEachPage) : QByteArray();

    std::shared_ptr<Buffer> output;
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        // An empty drawing means no pages, so qpdf builds a minimal PDF of its own instead of
        // parsing nothing.
        if (drawn.isEmpty())
            pdf.emptyPDF();
        else
            pdf.processMemoryFile("report", drawn.constData(), size_t(drawn.size()));
        QPDFObjectHandle trailer = pdf.getTrailer();
        QPDFObjectHandle info = trailer.getKey("/Info");
        // Qt's output may lack an information dictionary; a new indirect one is linked from the
        // trailer so the keys below have a place.
        if (!info.isDictionary()) {
            info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
            trailer.replaceKey("/Info", info);
        }
        info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(utf8(information.title)));
        info.replaceKey("/Author", QPDFObjectHandle::newUnicodeString(utf8(information.author)));
        info.replaceKey("/CreationDate", QPDFObjectHandle::newString(utf8(pdfDate(information.creationDate))));
        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        writer.write();
        output = writer.getBufferSharedPointer();
    } catch (const std::exception& error) {
        // qpdf reports problems as std::exception; they become a Failure carrying qpdf's message.
        throw Failure(QStringLiteral("The PDF could not be made: %1").arg(QString::fromUtf8(error.what())));
    }

    // Written whole or not at all: a failed write leaves no file behind.
    QSaveFile file(path);
    // QSaveFile writes to a temporary and discards it unless commit succeeds, so each false return
    // leaves the target untouched.
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const auto size = qint64(output->getSize());
    // A short write counts as failure.
    if (file.write(reinterpret_cast<const char*>(output->getBuffer()), size) != size)
        return false;
    return file.commit();
}

} // namespace reports
