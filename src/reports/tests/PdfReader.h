/*
 * Opens a PDF with poppler's C++ interface and copies out what export tests compare: whether it
 * opened, page count, media-box sizes, title, author, creation date, each page's text, and the
 * words of the first page with their boxes. PdfReadBack::of fills all of it in one pass over the
 * pages, and wordBox then searches the collected first-page words.
 */
#pragma once

#include <QString>
#include <QDateTime>
#include <QRectF>
#include <QSizeF>

#include <poppler-document.h>
#include <poppler-page.h>

#include <memory>

// A PDF read back with poppler, for checking what the export wrote.
struct PdfReadBack {
    bool opened = false;
    int pageCount = 0;
    QList<QSizeF> pageSizes;
    QString title;
    QString author;
    QDateTime creationDate;
    QStringList pageTexts;
    // Each word of the first page and its box, in points from the top left.
    QList<std::pair<QString, QRectF>> firstPageWords;

    static PdfReadBack of(const QString& path)
    {
        PdfReadBack result;
        // load_from_file hands back an owned pointer, or null when the file cannot be read; the
        // unique_ptr deletes it on every return.
        std::unique_ptr<poppler::document> document(poppler::document::load_from_file(path.toStdString()));
        // A missing or unreadable file gives the default result: opened false, zero pages and
        // empty lists.
        if (!document)
            return result;
        result.opened = true;
        result.pageCount = document->pages();
        // poppler strings go through UTF-8 bytes to reach a QString.
        const auto text = [](const poppler::ustring& value) {
            const poppler::byte_array bytes = value.to_utf8();
            return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
        };
        result.title = text(document->get_title());
        result.author = text(document->get_author());
        result.creationDate = QDateTime::fromSecsSinceEpoch(qint64(document->get_creation_date_t()));
        for (int i = 0; i < result.pageCount; ++i) {
            std::unique_ptr<poppler::page> page(document->create_page(i));
            // The media box is in points, so an A4 page reads about 595 by 842.
            const poppler::rectf box = page->page_rect(poppler::media_box);
            result.pageSizes.append(QSizeF(box.width(), box.height()));
            result.pageTexts.append(text(page->text()));
            // Word boxes are kept for the first page only.
            if (i == 0) {
                for (const poppler::text_box& word : page->text_list()) {
                    const poppler::rectf box = word.bbox();
                    result.firstPageWords.append(
                        {text(word.text()), QRectF(box.x(), box.y(), box.width(), box.height())});
                }
            }
        }
        return result;
    }

    // The box of the first word on the first page with this text.
    QRectF wordBox(const QString& word) const
    {
        // A linear scan, so with duplicate words the earliest in poppler's list wins.
        for (const auto& [text, box] : firstPageWords) {
            if (text == word)
                return box;
        }
        // An unmatched word gives a null QRectF.
        return {};
    }
};
