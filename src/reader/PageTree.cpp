#include "reader/AnalystImpl.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace pdfparavel {

namespace {

constexpr char kNoFirstPages[] = "FirstPagesが存在しません。";
constexpr char kPageTreeLoop[] = "ページツリーが循環しています。";
constexpr char kPageTreeTooDeep[] = "ページツリーの階層が深すぎます。";
constexpr char kPageTreeTooLarge[] = "ページツリーが大きすぎます。";

// The number of a reference value (the generation and "R" that follow are left for later); -1 otherwise.
int32_t ReadIdValue(Lexer& lexer)
{
    const Token token = lexer.Next();
    return token.Kind == TokenKind::Integer ? StrToIntDef(token.Text, -1) : -1;
}

// The raw bytes from the stream's position through the first "]"; empty when none comes soon.
std::string RawArrayText(ByteStream& stream)
{
    std::string text;
    for (int byte = stream.ReadByteOrEnd(); byte >= 0 && text.size() < kMaxMediaBoxText;
         byte = stream.ReadByteOrEnd()) {
        text.push_back(static_cast<char>(byte));
        if (byte == ']')
            return text;
    }
    return {};
}

// The array a /MediaBox value gives, as raw text: written in place, or in the object a reference
// names (followed one step, as the format allows and producers such as ConTeXt write). Empty
// when the value is neither.
std::string MediaBoxValueText(TPDFAnalyst& analyst, Lexer& lexer)
{
    ByteStream& stream = lexer.Stream();
    const int64_t start = stream.Position();
    const Token first = lexer.Next();
    if (first.Kind == TokenKind::ArrayOpen) {
        stream.Seek(start);
        return RawArrayText(stream);
    }
    const Token generation = lexer.Next();
    const int32_t id = StrToIntDef(first.Text, -1);
    if (!first.IsUnsignedInteger() || !generation.IsUnsignedInteger() || !lexer.Next().IsKeyword("R") ||
        !analyst.IsValidId(id) || analyst.IsFree(id))
        return {};
    try {
        const std::unique_ptr<MemoryStream> object = analyst.GetObjectStream(id);
        SkipObjectHeader(*object);
        return Lexer(*object).Peek().Kind == TokenKind::ArrayOpen ? RawArrayText(*object) : std::string();
    } catch (const EPdfError&) {
        // The box only informs: an object that cannot be read gives none, and the file still opens.
        return {};
    }
}

struct PageNode {
    bool IsPage = false;
    std::vector<int32_t> Kids;
};

}  // namespace

// One walk down the page tree. A node met again on the walk's own path (its own ancestor)
// means a /Kids loop and the walk fails instead of running forever; a node reached again by
// another path (a page listed twice) is read again and counts again, as other readers count it.
class PageTreeWalk {
    // Counts one more level of the walk for as long as the result is in scope.
    auto Descend(int32_t id)
    {
        if (depth_ >= kMaxTreeDepth)
            throw EPdfError(kPageTreeTooDeep, id);
        ++depth_;
        return ScopeExit([this] { --depth_; });
    }

    // Marks a node as on the walk's path for as long as its kids are walked.
    auto MarkOnPath(int32_t id)
    {
        onPath_[static_cast<size_t>(id)] = true;
        return ScopeExit([this, id] { onPath_[static_cast<size_t>(id)] = false; });
    }

public:
    explicit PageTreeWalk(TPDFAnalyst& analyst)
        : analyst_(analyst), onPath_(static_cast<size_t>(std::max(analyst.objectCount_, 0)), false)
    {
    }

    void FindFirstPage(int32_t id)
    {
        const auto level = Descend(id);
        const PageNode node = ReadNode(id);
        const auto mark = MarkOnPath(id);
        if (node.IsPage) {
            analyst_.firstPageId_ = id;
            return;
        }
        for (const int32_t kid : node.Kids) {
            if (analyst_.firstPageId_ != -1)
                return;
            FindFirstPage(kid);
        }
    }

    void CollectPages(int32_t id, std::vector<int32_t>& list)
    {
        const auto level = Descend(id);
        const PageNode node = ReadNode(id);
        const auto mark = MarkOnPath(id);
        if (node.IsPage)
            list.push_back(id);
        for (const int32_t kid : node.Kids)
            CollectPages(kid, list);
    }

private:
    // A node is a page when the token /Page occurs in it; reading stops there.
    PageNode ReadNode(int32_t id)
    {
        ObjectBytes bytes = analyst_.OpenChecked(id);
        if (onPath_[static_cast<size_t>(id)])
            throw EPdfError(kPageTreeLoop, id);
        PageNode node;
        ObjectWalker walker(analyst_, *bytes.Stream);
        for (TokenView token = walker.Next(); !walker.AtEnd(token); token = walker.Next()) {
            if (IsName(token, "Kids")) {
                const size_t before = node.Kids.size();
                analyst_.ReadReferences(*bytes.Stream, node.Kids);
                CountEntries(id, node.Kids.size() - before);
            } else if (IsName(token, "Page")) {
                node.IsPage = true;
                break;
            }
        }
        return node;
    }

    // Every reference read counts, also those of a node read again through another path, so
    // the limit refuses a forged tree (shared nodes that multiply) long before its lists
    // could take much memory or time.
    void CountEntries(int32_t id, size_t count)
    {
        entries_ += count;
        if (entries_ > kMaxPageTreeEntries)
            throw EPdfError(kPageTreeTooLarge, id, analyst_.ObjectOffsets()[static_cast<size_t>(id)]);
    }

    TPDFAnalyst& analyst_;
    std::vector<bool> onPath_;
    int depth_ = 0;
    size_t entries_ = 0;
};

ObjectBytes TPDFAnalyst::OpenChecked(int32_t id)
{
    if (!HasBytes(id))
        throw EPdfError(message::kBadObjectId, id);
    ObjectBytes bytes = store_.Open(id);
    Lexer lexer(*bytes.Stream);
    const TokenView number = lexer.NextView();
    char digits[16];
    const std::to_chars_result written = std::to_chars(std::begin(digits), std::end(digits), id);
    if (number.Kind != TokenKind::Integer || number.Text != std::string_view(digits, written.ptr - digits))
        throw EPdfError(message::kBadObjectId, id, bytes.Start);
    return bytes;
}

void TPDFAnalyst::ReadCatalog()
{
    PositionKeeper keeper(*stream_);
    ObjectBytes bytes = OpenChecked(rootId_);
    ObjectWalker walker(*this, *bytes.Stream);
    Lexer& lexer = walker.Tokens();
    for (TokenView token = walker.Next(); !walker.AtEnd(token); token = walker.Next()) {
        if (IsName(token, "StructTreeRoot")) {
            hasStructTree_ = true;
        } else if (IsName(token, "Outlines")) {
            outlinesId_ = ReadIdValue(lexer);
        } else if (IsName(token, "Pages")) {
            pagesId_ = ReadIdValue(lexer);
        } else if (IsName(token, "Metadata")) {
            metadataId_ = ReadIdValue(lexer);
        } else if (IsName(token, "Version")) {
            const Token value = lexer.Next();
            if (value.Kind == TokenKind::Name && catalogVersion_.empty())
                catalogVersion_ = value.Text;
        }
    }
}

void TPDFAnalyst::ReadPageCount()
{
    PositionKeeper keeper(*stream_);
    ObjectBytes bytes = OpenChecked(pagesId_);
    ObjectWalker walker(*this, *bytes.Stream);
    for (TokenView token = walker.Next(); !walker.AtEnd(token); token = walker.Next()) {
        if (IsName(token, "Count"))
            pageCount_ = ReadIntegerValue(*bytes.Stream);
    }
}

void TPDFAnalyst::ReadFirstPage()
{
    PositionKeeper keeper(*stream_);
    firstPageId_ = -1;
    PageTreeWalk(*this).FindFirstPage(pagesId_);
    if (firstPageId_ != -1)
        mediaBox_ = ParseRect(FindMediaBoxText(firstPageId_));
}

void TPDFAnalyst::ListPages(PageObjects* list)
{
    if (!stream_)
        throw EPdfError(message::kStreamInvalid);
    if (pagesId_ == -1)
        throw EPdfError(kNoFirstPages);
    if (!list)
        return;
    // The file does not change while it is open: the tree is walked once, however often the
    // window, a save and its checks ask. A walk that fails is not kept, so each asker gets the error.
    if (!pageList_) {
        PositionKeeper keeper(*stream_);
        PageObjects pages;
        // The root's /Count, when believable, spares the list its regrowths; the walk decides.
        if (pageCount_ > 0)
            pages.reserve(std::min(static_cast<size_t>(pageCount_), size_t{64 * 1024}));
        PageTreeWalk(*this).CollectPages(pagesId_, pages);
        pageList_ = std::move(pages);
    }
    list->insert(list->end(), pageList_->begin(), pageList_->end());
}

std::string TPDFAnalyst::FindMediaBoxText(int32_t id)
{
    if (!stream_)
        return {};
    PositionKeeper keeper(*stream_);
    // A page inherits the box of the nearest ancestor that has one. A /Parent chain that loops
    // or runs deeper than any real tree ends the search: no box.
    std::set<int32_t> visited;
    while (HasBytes(id) && visited.size() < static_cast<size_t>(kMaxTreeDepth) && visited.insert(id).second) {
        ObjectBytes bytes = store_.Open(id);
        int32_t parent = -1;
        ObjectWalker walker(*this, *bytes.Stream);
        for (TokenView token = walker.Next(); !walker.AtEnd(token); token = walker.Next()) {
            if (IsName(token, "Parent"))
                parent = ReadIdValue(walker.Tokens());
            else if (IsName(token, "MediaBox"))
                return MediaBoxValueText(*this, walker.Tokens());
        }
        id = parent;
    }
    return {};
}

}  // namespace pdfparavel
