#include "data/catalog/xmltv_parser.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>
#include <utility>

#include <expat.h>

#include "base/text.h"
#include "data/catalog/xmltv_date.h"
#include "data/providers/provider_exception.h"
#include "data/records/error_text.h"

namespace zuno {

namespace {

constexpr int noCapture = -1;

// Names are compared for every element and attribute; most differ from the wanted one at once.
template <std::size_t size>
bool named(const char* name, const char (&wanted)[size]) {
    return name[0] == wanted[0] && std::strcmp(name + 1, wanted + 1) == 0;
}

}  // namespace

// Everything the expat callbacks work on. The callbacks never let an exception out: the first
// error is kept in `failure`, the reader is stopped, and write() raises it once expat returns.
struct XmlTvParser::State {
    enum class Field { title, description };

    std::string playlistId;
    long long nowMs;
    XML_Parser reader = nullptr;
    std::vector<Programme> programmes;
    std::exception_ptr failure;
    bool rootSeen = false;
    bool finished = false;
    std::size_t characters = 0;
    std::size_t characterLimit = 0;
    int depth = 0;

    // The programme being read.
    bool open = false;
    // Its times are known, in order and inside the window: only then are its texts looked at.
    // Every other programme is dropped at its end whatever it holds, so it costs no copies.
    bool candidate = false;
    Programme programme;
    std::optional<long long> start;
    std::optional<long long> stop;
    bool titleTaken = false;        // a non-empty title was kept
    bool descriptionTaken = false;  // a non-empty description was kept

    // The text capture in progress.
    int captureDepth = noCapture;
    Field captureField = Field::title;
    std::size_t captureLimit = 0;
    std::size_t captureUnits = 0;
    bool captureStored = false;
    std::string captured;

    State(std::string id, long long now) : playlistId(std::move(id)), nowMs(now) {
        // The text arrives already decoded to UTF-8, whatever the document declares.
        reader = XML_ParserCreate("UTF-8");
        if (!reader) throw std::bad_alloc();
        XML_SetUserData(reader, this);
        XML_SetElementHandler(reader, onStart, onEnd);
        XML_SetStartDoctypeDeclHandler(reader, onDoctype);
        // A declaration can only appear in a subset, which onDoctype already refuses; this is
        // the second line of defence should expat ever report one.
        XML_SetEntityDeclHandler(reader, onEntity);
        XML_SetParamEntityParsing(reader, XML_PARAM_ENTITY_PARSING_NEVER);
    }
    ~State() { XML_ParserFree(reader); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    void fail(std::exception_ptr error) {
        if (!failure) failure = std::move(error);
        XML_StopParser(reader, XML_FALSE);
    }

    template <typename Body>
    static void guarded(void* data, Body body) noexcept {
        auto* self = static_cast<State*>(data);
        if (self->failure) return;
        try {
            body(*self);
        } catch (...) {
            self->fail(std::current_exception());
        }
    }

    static void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
        guarded(data, [&](State& self) { self.startElement(name, attributes); });
    }
    static void XMLCALL onEnd(void* data, const XML_Char* name) {
        guarded(data, [&](State& self) { self.endElement(name); });
    }
    static void XMLCALL onText(void* data, const XML_Char* text, int length) {
        guarded(data, [&](State& self) { self.appendText(std::string_view(text, static_cast<std::size_t>(length))); });
    }
    static void XMLCALL onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int internalSubset) {
        guarded(data, [&](State& self) {
            if (internalSubset) throw ProviderException(errorText::guideEntities);
            if (self.open) throw ProviderException(errorText::guideFormat);
        });
    }
    static void XMLCALL onEntity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                 const XML_Char*, const XML_Char*, const XML_Char*) {
        guarded(data, [](State&) { throw ProviderException(errorText::guideEntities); });
    }

    void startElement(const char* name, const XML_Char** attributes) {
        ++depth;
        if (!rootSeen) {
            rootSeen = true;
            if (!named(name, "tv")) throw XmlTvFormatError("Unsupported guide");
        }
        if (named(name, "programme")) {
            if (!open) openProgramme(attributes);
        } else if (open && captureDepth == noCapture) {
            if (named(name, "title")) {
                startCapture(Field::title, titleLimit, candidate && !titleTaken);
            } else if (named(name, "desc")) {
                startCapture(Field::description, descriptionLimit, candidate && !descriptionTaken);
            }
        }
    }

    void openProgramme(const XML_Char** attributes) {
        open = true;
        titleTaken = descriptionTaken = false;
        const char* channel = nullptr;
        const char* startText = nullptr;
        const char* stopText = nullptr;
        for (const XML_Char** a = attributes; *a; a += 2) {
            if (!channel && named(a[0], "channel")) {
                channel = a[1];
            } else if (!startText && named(a[0], "start")) {
                startText = a[1];
            } else if (!stopText && named(a[0], "stop")) {
                stopText = a[1];
            }
        }
        start = startText ? XmlTv::date(startText) : std::nullopt;
        stop = stopText ? XmlTv::date(stopText) : std::nullopt;
        candidate = start && stop && *start < *stop && *stop > nowMs - pastWindowMs && *start < nowMs + futureWindowMs;
        if (!candidate) return;
        programme.channelId.assign(channel ? text::utf16Prefix(channel, channelLimit) : std::string_view());
        programme.title.clear();
        programme.description.clear();
    }

    void startCapture(Field field, std::size_t limit, bool stored) {
        captureDepth = depth;
        captureField = field;
        captureLimit = limit;
        captureUnits = 0;
        captureStored = stored;
        captured.clear();
        // Text that is not stored is never looked at, so expat only reports it for a capture
        // that keeps it. The capture itself is still followed for its depth: a programme's end
        // inside a title or description does not close the programme.
        if (stored) XML_SetCharacterDataHandler(reader, onText);
    }

    void appendText(std::string_view text) {
        if (!captureStored || captureUnits >= captureLimit) return;
        const std::size_t room = captureLimit - captureUnits;
        if (text.size() <= room) {  // never more code units than bytes
            captured.append(text);
            captureUnits += text::utf16Length(text);
            return;
        }
        const std::string_view fits = text::utf16Prefix(text, room);
        captured.append(fits);
        captureUnits += text::utf16Length(fits);
    }

    void endElement(const char* name) {
        if (captureDepth != noCapture && depth == captureDepth) endCapture();
        if (open && captureDepth == noCapture && named(name, "programme")) closeProgramme();
        --depth;
    }

    void endCapture() {
        const std::string_view trimmed = text::trim(captured);
        if (captureStored) {
            if (captureField == Field::title) {
                programme.title.assign(trimmed);
                titleTaken = titleTaken || !trimmed.empty();
            } else {
                programme.description.assign(trimmed);
                descriptionTaken = descriptionTaken || !trimmed.empty();
            }
        }
        if (captureStored) XML_SetCharacterDataHandler(reader, nullptr);
        captureDepth = noCapture;
    }

    void closeProgramme() {
        open = false;
        if (!candidate) return;
        if (text::isBlank(programme.channelId) || text::isBlank(programme.title)) return;
        if (!start || !stop || *start >= *stop) return;
        if (*stop <= nowMs - pastWindowMs || *start >= nowMs + futureWindowMs) return;
        if (programmes.size() >= maximumProgrammes) throw XmlTvFormatError("Guide is too large");
        programme.playlistId = playlistId;
        programme.startsAt = *start;
        programme.endsAt = *stop;
        programmes.push_back(std::move(programme));
        programme = Programme{};
    }

    // Runs expat on `bytes` and raises what the callbacks or expat found.
    void parse(const char* bytes, std::size_t size, bool final) {
        while (size > 0 || final) {
            // expat takes an int length.
            const std::size_t piece = std::min<std::size_t>(size, 1u << 30);
            const bool last = final && piece == size;
            if (XML_Parse(reader, bytes, static_cast<int>(piece), last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) {
                if (failure) std::rethrow_exception(failure);
                raiseReaderError(final);
            }
            bytes += piece;
            size -= piece;
            if (last) break;
        }
    }

    void raiseReaderError(bool final) {
        const XML_Error code = XML_GetErrorCode(reader);
        // At the end of the text, a document that simply stops is judged by what was read.
        const bool endedEarly = final && (code == XML_ERROR_NO_ELEMENTS || code == XML_ERROR_UNCLOSED_TOKEN ||
                                          code == XML_ERROR_PARTIAL_CHAR || code == XML_ERROR_UNCLOSED_CDATA_SECTION);
        if (endedEarly) return;
        XmlTvFormatError error("Malformed guide (line " + std::to_string(XML_GetCurrentLineNumber(reader)) +
                               "): " + XML_ErrorString(code));
        failure = std::make_exception_ptr(error);
        throw error;
    }
};

XmlTvParser::XmlTvParser(std::string playlistId, long long nowMs, std::size_t characterLimit)
    : state_(std::make_unique<State>(std::move(playlistId), nowMs)) {
    state_->characterLimit = characterLimit;
}

XmlTvParser::~XmlTvParser() = default;

void XmlTvParser::write(std::string_view text) {
    State& s = *state_;
    if (s.failure) std::rethrow_exception(s.failure);
    s.characters += text::utf16Length(text);
    if (s.characters > s.characterLimit) {
        s.failure = std::make_exception_ptr(XmlTvFormatError("Guide exceeds the cache import size limit"));
        std::rethrow_exception(s.failure);
    }
    s.parse(text.data(), text.size(), false);
}

std::vector<Programme> XmlTvParser::finish() {
    State& s = *state_;
    if (s.failure) std::rethrow_exception(s.failure);
    if (!s.finished) {
        s.finished = true;
        s.parse("", 0, true);
    }
    if (s.open) throw ProviderException(errorText::guideIncomplete);
    if (!s.rootSeen) throw XmlTvFormatError("Empty guide document");
    return std::move(s.programmes);
}

std::size_t XmlTvParser::size() const noexcept { return state_->programmes.size(); }

}  // namespace zuno
