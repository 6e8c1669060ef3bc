#pragma once

// A quick reader for JSON written plainly, as a service writes its own
// bodies: objects whose keys come in a known order, texts without escapes.
// It says nothing of anything else, which the full reader then reads; what
// it reads, it reads as the full reader does. Header only: the client and
// the stand-in backend share it.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstring>
#include <optional>

namespace trevalo::wire {

class PlainJson {
public:
    explicit PlainJson(const QByteArray &utf8)
        : at_(reinterpret_cast<const unsigned char *>(utf8.constData())), end_(at_ + utf8.size())
    {
    }

    // The next character past any space is c, which is passed.
    bool take(char c)
    {
        space();
        if (at_ == end_ || *at_ != static_cast<unsigned char>(c))
            return false;
        ++at_;
        return true;
    }
    // The next is the key "name" and its colon, which are passed.
    bool key(const char *name)
    {
        space();
        const std::size_t length = std::strlen(name);
        if (end_ - at_ < qsizetype(length + 2) || at_[0] != '"' || std::memcmp(at_ + 1, name, length) != 0 ||
            at_[length + 1] != '"')
            return false;
        at_ += length + 2;
        return take(':');
    }
    // A text without escapes, control characters or bytes that are not
    // well-formed UTF-8.
    std::optional<QString> text()
    {
        if (!take('"'))
            return std::nullopt;
        const unsigned char *const start = at_;
        while (at_ < end_ && *at_ != '"') {
            if (*at_ < 0x20 || *at_ == '\\')
                return std::nullopt;
            if (*at_ < 0x80) {
                ++at_;
                continue;
            }
            const int length = utf8Sequence(at_, end_);
            if (length == 0)
                return std::nullopt;
            at_ += length;
        }
        if (at_ == end_)
            return std::nullopt;
        QString read = QString::fromUtf8(reinterpret_cast<const char *>(start), qsizetype(at_ - start));
        ++at_;
        return read;
    }
    // A text, or a list of texts; list says which.
    bool textOrList(QStringList &texts, bool &list)
    {
        space();
        list = at_ < end_ && *at_ == '[';
        if (!list) {
            std::optional<QString> read = text();
            if (!read)
                return false;
            texts.append(std::move(*read));
            return true;
        }
        ++at_;
        space();
        if (at_ < end_ && *at_ == ']') {
            ++at_;
            return true;
        }
        do {
            std::optional<QString> read = text();
            if (!read)
                return false;
            texts.append(std::move(*read));
        } while (take(','));
        return take(']');
    }
    // Nothing but space is left.
    bool atEnd()
    {
        space();
        return at_ == end_;
    }

    // The length of the well-formed UTF-8 sequence at the start of
    // [at, end) (RFC 3629: no overlong forms, no surrogates, nothing past
    // U+10FFFF); 0 when there is none.
    static int utf8Sequence(const unsigned char *at, const unsigned char *end)
    {
        const unsigned char b = *at;
        const auto follows = [&](int i, unsigned char low = 0x80, unsigned char high = 0xbf) {
            return at + i < end && at[i] >= low && at[i] <= high;
        };
        if (b >= 0xc2 && b <= 0xdf)
            return follows(1) ? 2 : 0;
        if (b >= 0xe0 && b <= 0xef) {
            const unsigned char low = b == 0xe0 ? 0xa0 : 0x80, high = b == 0xed ? 0x9f : 0xbf;
            return follows(1, low, high) && follows(2) ? 3 : 0;
        }
        if (b >= 0xf0 && b <= 0xf4) {
            const unsigned char low = b == 0xf0 ? 0x90 : 0x80, high = b == 0xf4 ? 0x8f : 0xbf;
            return follows(1, low, high) && follows(2) && follows(3) ? 4 : 0;
        }
        return 0;
    }

private:
    void space()
    {
        while (at_ < end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t'))
            ++at_;
    }

    const unsigned char *at_;
    const unsigned char *const end_;
};

} // namespace trevalo::wire
