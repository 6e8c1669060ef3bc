#pragma once

// JSON texts written straight into a body, for lists too long to build as
// a document first. Header only: the client and the stand-in backend share
// it.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace trevalo::wire {

// Writes the text as a JSON string, as nlohmann's dump does: quotes,
// backslashes and control characters escaped, the rest as UTF-8 (a lone
// surrogate as "?", as QString::toUtf8 writes it).
inline void appendJsonText(QByteArray &out, const QString &text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    // At most six bytes a character (an escape), and the quotes.
    const qsizetype start = out.size();
    out.resize(start + 6 * text.size() + 2);
    char *to = out.data() + start;
    const char16_t *at = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *const end = at + text.size();
    *to++ = '"';
    while (at < end) {
        char32_t c = *at++;
        if (c < 0x80) {
            if (c >= 0x20 && c != '"' && c != '\\') {
                *to++ = char(c);
                continue;
            }
            *to++ = '\\';
            switch (c) {
            case '"': *to++ = '"'; break;
            case '\\': *to++ = '\\'; break;
            case '\b': *to++ = 'b'; break;
            case '\f': *to++ = 'f'; break;
            case '\n': *to++ = 'n'; break;
            case '\r': *to++ = 'r'; break;
            case '\t': *to++ = 't'; break;
            default:
                *to++ = 'u';
                *to++ = '0';
                *to++ = '0';
                *to++ = kHex[c >> 4];
                *to++ = kHex[c & 0xf];
            }
            continue;
        }
        if (c >= 0xd800 && c < 0xe000) {
            if (c >= 0xdc00 || at == end || *at < 0xdc00 || *at >= 0xe000) {
                *to++ = '?';
                continue;
            }
            c = 0x10000 + ((c - 0xd800) << 10) + (*at++ - 0xdc00);
        }
        if (c < 0x800) {
            *to++ = char(0xc0 | (c >> 6));
        } else if (c < 0x10000) {
            *to++ = char(0xe0 | (c >> 12));
            *to++ = char(0x80 | ((c >> 6) & 0x3f));
        } else {
            *to++ = char(0xf0 | (c >> 18));
            *to++ = char(0x80 | ((c >> 12) & 0x3f));
            *to++ = char(0x80 | ((c >> 6) & 0x3f));
        }
        *to++ = char(0x80 | (c & 0x3f));
    }
    *to++ = '"';
    out.resize(to - out.constData());
}

// Writes one text, or all of them as a list.
inline void appendJsonTextOrList(QByteArray &out, const QStringList &texts, bool list)
{
    if (!list) {
        appendJsonText(out, texts.front());
        return;
    }
    out += '[';
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i > 0)
            out += ',';
        appendJsonText(out, texts[i]);
    }
    out += ']';
}

} // namespace trevalo::wire
