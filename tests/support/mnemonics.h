#pragma once

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QStringList>
#include <QWidget>

// The letter after "&", lower case; none when the text has none ("&&" is a plain "&").
inline QChar mnemonicLetter(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&') continue;
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        return text[i + 1].toLower();
    }
    return QChar();
}

// The Alt letters of a screen's visible buttons, labels (that lead to a box) and frames that more
// than one of them claims: such a letter only moves the focus between them instead of acting.
inline QStringList mnemonicClashes(QWidget* screen)
{
    const auto letter = mnemonicLetter;
    QMap<QChar, QStringList> owners;
    auto add = [&](QWidget* w, const QString& text) {
        const QChar c = letter(text);
        if (!c.isNull() && w->isVisibleTo(screen)) owners[c] << text;
    };
    for (auto* b : screen->findChildren<QAbstractButton*>()) add(b, b->text());
    for (auto* l : screen->findChildren<QLabel*>())
        if (l->buddy()) add(l, l->text());
    for (auto* g : screen->findChildren<QGroupBox*>()) add(g, g->title());
    QStringList clashes;
    for (auto it = owners.cbegin(); it != owners.cend(); ++it)
        if (it.value().size() > 1) clashes << it.value().join(QStringLiteral(" / "));
    return clashes;
}

// The labels of a shown screen that are narrower than their text as drawn, with the underlined
// letter drawn on its own (so without kerning to its neighbours).
inline QStringList clippedLabels(QWidget* screen)
{
    QStringList out;
    for (auto* l : screen->findChildren<QLabel*>()) {
        const QString text = l->text();
        if (!l->isVisible() || text.isEmpty() || l->wordWrap() || !l->pixmap().isNull()) continue;
        const QFontMetrics fm = l->fontMetrics();
        const qsizetype amp = text.indexOf(u'&');
        const int drawn = amp >= 0 && amp + 1 < text.size()
                              ? fm.horizontalAdvance(text.left(amp)) + fm.horizontalAdvance(text.at(amp + 1)) +
                                    fm.horizontalAdvance(text.mid(amp + 2))
                              : fm.horizontalAdvance(text);
        if (l->contentsRect().width() < drawn) out << text;
    }
    return out;
}
