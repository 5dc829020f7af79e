/*
 * Turns JSON scene and template descriptions into objects, components and field values of a Scene.
 * A Loader walks one file's descriptions through Build, and each template instance inside it gets
 * a Loader of its own that shares the scene but not the ids. Parameter expressions are replaced by
 * their values in a copy of the description before building. References between objects wait in a
 * list that Finish runs once the file's objects exist. Waking comes last: loadingDepth holds new
 * components back until the outermost load passes its created objects to AwakeBatch.
 */
#include "engine/scene/SceneFile.h"

#include <cctype>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Template.h"

namespace engine {

// Accepts "#rrggbb", "#rrggbbaa" or a list of three or four numbers. Without an alpha part, alpha
// is 1. The code after each Fail relies on it not returning.
void ParseColor(const Json& j, glm::vec4& out, FieldContext& ctx) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        // Reads the two hex digits at i and scales them to 0..1: "80" gives 8 * 16 + 0 = 128, then
        // 128 / 255, about 0.502. It does not check the length itself, so it may run only after
        // the size check below.
        auto hex = [&](std::size_t i) {
            int v = 0;
            for (std::size_t k = i; k < i + 2; ++k) {
                char ch = s[k];
                int d = (ch >= '0' && ch <= '9') ? ch - '0'
                        : (ch >= 'a' && ch <= 'f') ? ch - 'a' + 10
                        : (ch >= 'A' && ch <= 'F') ? ch - 'A' + 10
                                                   : -1;
                if (d < 0) ctx.Fail("colour '" + s + "' is not #rrggbb or #rrggbbaa");
                v = v * 16 + d;
            }
            return static_cast<float>(v) / 255.0f;
        };
        if (s.size() != 7 && s.size() != 9) ctx.Fail("colour '" + s + "' is not #rrggbb or #rrggbbaa");
        if (s[0] != '#') ctx.Fail("colour '" + s + "' is not #rrggbb or #rrggbbaa");
        // Offsets 1, 3 and 5 skip the '#'. Offset 7 exists only in the nine-character form, so it
        // is read only then.
        out = {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
        return;
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        // Starting from ones keeps alpha at 1 when the list has three entries.
        float v[4] = {1, 1, 1, 1};
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) ctx.Fail("colour components must be numbers from 0 to 1");
            FieldTraits<float>::Parse(j[i], v[i], ctx);
        }
        out = {v[0], v[1], v[2], v[3]};
        return;
    }
    ctx.Fail("expected a colour (\"#rrggbb\" or [r, g, b, a])");
}

// Rotations are written in files as three Euler angles; Transform::FromEuler fixes their order and
// unit.
void FieldTraits<glm::quat>::Parse(const Json& j, glm::quat& out, FieldContext& ctx) {
    glm::vec3 e;
    FieldTraits<glm::vec3>::Parse(j, e, ctx);
    out = Transform::FromEuler(e);
}

// A JSON null clears the reference. Otherwise out points at the template held by Resources, which
// this field does not own.
void FieldTraits<const Template*>::Parse(const Json& j, const Template*& out, FieldContext& ctx) {
    if (j.is_null()) {
        out = nullptr;
        return;
    }
    if (!j.is_string()) ctx.Fail("expected a template path");
    Resources* res = ctx.GetResources();
    if (!res) ctx.Fail("template references need a content folder");
    try {
        out = &res->RequireTemplate(j.get<std::string>());
    } catch (const ContentError& e) {
        // Failing again through the context lets the message name the object and field that hold
        // the path, which Resources cannot know.
        ctx.Fail(e.what());
    }
}

FieldRanges& FieldRanges::Global() {
    // Built on the first call, so ranges can be registered from static initialisers in other
    // source files, whatever order those run in.
    static FieldRanges ranges;
    return ranges;
}

void FieldRanges::Set(const std::string& type, const std::string& field, FieldRange range) {
    // Creates the type's entry when it is missing; setting the same field again replaces its
    // range.
    byType[type][field] = std::move(range);
}

// Unlike Set, this adds nothing to the table. Null means the field has no range, and ApplyFields
// then skips the check.
const FieldRange* FieldRanges::Find(std::string_view type, std::string_view field) const {
    auto t = byType.find(type);
    if (t == byType.end()) return nullptr;
    auto f = t->second.find(field);
    return f == t->second.end() ? nullptr : &f->second;
}

std::vector<std::tuple<std::string, std::string, FieldRange>> FieldRanges::Entries() const {
    std::vector<std::tuple<std::string, std::string, FieldRange>> out;
    for (const auto& [type, fields] : byType)
        for (const auto& [field, range] : fields) out.emplace_back(type, field, range);
    return out;
}

// The fallback for an unregistered type is worded to fit into a message where a type name would
// stand.
std::string ComponentTypeNameOf(const std::type_info& type) {
    const ComponentType* t = ComponentRegistry::Global().Find(std::type_index(type));
    return t ? t->name : std::string("component of the required type");
}

namespace {

// Real trees are a handful of levels deep; the cap keeps a runaway file (or a
// chain of templates) from exhausting the stack of the recursive build.
constexpr int kMaxObjectNesting = 128;

// Build and ApplyEdits both refuse keys missing from this list, so a new object key must be added
// here as well as handled. "comment" is accepted but never read.
const char* const kObjectKeys[] = {"name",     "id",       "tag",      "active",   "position", "rotation", "scale",
                                   "visual",   "components", "children", "template", "override", "params",   "edit",
                                   "comment"};

// --- template parameters ------------------------------------------------------------------
//
// In a template that declares "params", a string that starts with '=' is an
// expression: numbers, parameter names, + - * / and brackets ("=length/2 + 0.3").
// An expression that is one parameter name stands for that parameter's value,
// whatever its kind (a colour, a list, a template path); a dotted name reads a
// member of an object parameter ("=look.wall").

class Expression {
public:
    // Keeps a view of the text and a reference to the values, so both must outlive the expression.
    Expression(std::string_view text, const Json& values) : text(text), values(values) {}

    // First tries the text as one lone name, which may stand for any kind of value, and otherwise
    // computes a number. For "length/2 + 0.3" with length 4, the name ends at '/', not at the end
    // of the text, so reading starts over and Sum gives 2 + 0.3 = 2.3.
    Json Evaluate() {
        Skip();
        std::size_t start = at;
        if (IsNameStart()) {
            std::string name = Name();
            Skip();
            if (at == text.size()) return Lookup(name, start);
            at = start;
        }
        double v = Sum();
        Skip();
        // Sum stops at the first character it cannot use, so leftovers such as the 'x' in "2x" are
        // caught here.
        if (at != text.size()) Error("unexpected '" + std::string(text.substr(at, 1)) + "'");
        // Overflow, as in 1e308 * 10, ends here; JSON has no way to write infinity.
        if (!std::isfinite(v)) Error("the result is not a finite number");
        // Whole results stay integers: integer fields refuse 5.0.
        if (v == std::floor(v) && std::fabs(v) < 9.0e15) return Json(static_cast<std::int64_t>(v));
        // Fractions and whole results from 9.0e15 up stay doubles. The bound lies just under 2^53,
        // about 9.007e15, up to which a double holds each whole number exactly.
        return Json(v);
    }

private:
    [[noreturn]] void Error(const std::string& what) const {
        throw ContentError("expression '=" + std::string(text) + "': " + what);
    }
    void Skip() {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    }
    // Bytes from 0x80 up count as letters, so names in UTF-8 work. The cast to unsigned char is
    // needed because isalpha is undefined for negative values.
    bool IsNameStart() const {
        if (at >= text.size()) return false;
        unsigned char ch = static_cast<unsigned char>(text[at]);
        return std::isalpha(ch) || ch == '_' || ch >= 0x80;
    }
    // Dots belong to the name, so "look.wall" is one token that Lookup splits. A '-' does not, so
    // "a-b" is a subtraction.
    std::string Name() {
        std::size_t start = at;
        while (at < text.size()) {
            unsigned char ch = static_cast<unsigned char>(text[at]);
            if (!(std::isalnum(ch) || ch == '_' || ch == '.' || ch >= 0x80)) break;
            ++at;
        }
        return std::string(text.substr(start, at - start));
    }
    // Walks one object level per dotted part: "look.wall" finds "look" in the parameters, then
    // "wall" inside it, and returns a copy of that.
    Json Lookup(const std::string& name, std::size_t) const {
        const Json* v = &values;
        std::size_t from = 0;
        while (true) {
            std::size_t dot = name.find('.', from);
            std::string part = name.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
            // Both tests must come before the indexing below, since operator[] on a const JSON
            // object requires the key to exist.
            if (!v->is_object() || !v->contains(part)) Error("no parameter '" + name + "'");
            v = &(*v)[part];
            if (dot == std::string::npos) return *v;
            from = dot + 1;
        }
    }
    // Lowest precedence: each operand is a whole Product, so 2 + 3 * 4 gives 14. The loop groups
    // from the left, so 10 - 4 - 3 gives 3.
    double Sum() {
        double v = Product();
        while (true) {
            Skip();
            if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
                char op = text[at++];
                double r = Product();
                v = op == '+' ? v + r : v - r;
            } else {
                return v;
            }
        }
    }
    // Groups from the left as Sum does: 8 / 4 / 2 gives 1.
    double Product() {
        double v = Unary();
        while (true) {
            Skip();
            if (at < text.size() && (text[at] == '*' || text[at] == '/')) {
                char op = text[at++];
                double r = Unary();
                // Checked at the division itself, because the final finite test would miss cases
                // such as 1 / (1 / 0), which comes out as a plain 0.
                if (op == '/' && r == 0.0) Error("division by zero");
                v = op == '*' ? v * r : v / r;
            } else {
                return v;
            }
        }
    }
    // A sign binds tighter than * and /, and may follow an operator or another sign: 2 * -3 gives
    // -6, and --3 gives 3.
    double Unary() {
        Skip();
        if (at < text.size() && text[at] == '-') {
            ++at;
            return -Unary();
        }
        return Atom();
    }
    double Atom() {
        Skip();
        if (at >= text.size()) Error("ends too early");
        if (text[at] == '(') {
            // Bounds the recursion from Atom back into Sum. It counts brackets open at the same
            // time: 32 are allowed, the 33rd fails, and brackets side by side do not add up.
            if (++depth > 32) Error("brackets nest too deep");
            ++at;
            double v = Sum();
            Skip();
            if (at >= text.size() || text[at] != ')') Error("a '(' is not closed");
            ++at;
            --depth;
            return v;
        }
        if (IsNameStart()) {
            std::string name = Name();
            Json v = Lookup(name, 0);
            if (!v.is_number()) Error("parameter '" + name + "' is not a number");
            return v.get<double>();
        }
        const char* begin = text.data() + at;
        char* end = nullptr;
        // strtod needs a terminating zero, which a string_view does not promise, so it reads from
        // a copy. The distance it moved in the copy then advances the position in the text.
        std::string copy(begin, text.size() - at);
        double v = std::strtod(copy.c_str(), &end);
        if (end == copy.c_str()) Error("expected a number or a parameter at '" + copy + "'");
        at += static_cast<std::size_t>(end - copy.c_str());
        return v;
    }

    std::string_view text;
    const Json& values;
    std::size_t at = 0;
    int depth = 0;
};

// A copy of a template's description with every expression replaced by its value.
// `where` follows the copy for messages ("objects/3/position/1"). `without`: a key of
// `j` itself left out of the copy (a template root's "params"), so the root is not
// copied once more just to drop it.
Json Expand(const Json& j, const Json& values, std::string& where, std::string_view without = {}) {
    // Strings without a leading '=' are copied as they are. A looked-up value goes in as it stands
    // and is not expanded again, even if it is itself a string that starts with '='.
    if (j.is_string()) {
        const std::string& text = j.get_ref<const std::string&>();
        if (text.empty() || text[0] != '=') return j;
        try {
            return Expression(std::string_view(text).substr(1), values).Evaluate();
        } catch (const ContentError& e) {
            throw ContentError("at " + (where.empty() ? std::string("the top") : where.substr(1)) + ": " + e.what());
        }
    }
    if (j.is_array()) {
        Json out = Json::array();
        for (std::size_t i = 0; i < j.size(); ++i) {
            std::size_t mark = where.size();
            where += "/" + std::to_string(i);
            out.push_back(Expand(j[i], values, where));
            where.resize(mark);
        }
        return out;
    }
    if (j.is_object()) {
        Json out = Json::object();
        for (auto& [key, value] : j.items()) {
            // Applies to this level only, because the recursive call does not pass it on. The
            // "params" of an instance further in are therefore kept, with their expressions worked
            // out from the values of this file.
            if (!without.empty() && key == without) continue;
            std::size_t mark = where.size();
            where += "/" + key;
            out[key] = Expand(value, values, where);
            where.resize(mark);
        }
        return out;
    }
    return j;
}


// Builds the objects of one file. Call Build for each root description, then Finish once, then
// take the created list for AwakeBatch. After a failure the path, field and nesting state is not
// restored, so that Loader must not be used again.
class Loader : public FieldContext {
public:
    // The defaults suit a file loaded from the top. BuildFromTemplate passes on the chain, depth
    // and parameter values, so limits and values carry through nested templates.
    Loader(Scene& scene, std::string file, Resources* resources, std::vector<std::string> templateChain = {},
           int nesting = 0, Json scope = Json::object())
        : scene(scene),
          file(std::move(file)),
          resources(resources),
          templateChain(std::move(templateChain)),
          nesting(nesting),
          scope(std::move(scope)) {}

    // Knows only ids of this file, and only those of objects built so far. A reference to an
    // object further down the file must therefore be looked up from deferred work.
    GameObject* FindById(const std::string& id) override {
        auto it = ids.find(id);
        return it == ids.end() ? nullptr : static_cast<GameObject*>(Object::Resolve(it->second));
    }
    // Tags the work with the component field being applied, so that ApplyFields can cancel it if
    // the same field is set again. Outside ApplyFields the tag is empty.
    void Defer(std::function<void()> fn) override { deferred.push_back({applying, std::move(fn)}); }
    Resources* GetResources() override { return resources; }
    // Empty parts are left out, so component and field must be cleared once they are done with, or
    // later messages would name the wrong place.
    std::string Place() const override {
        std::string p = file;
        if (!objectPath.empty()) p += ": object '" + objectPath + "'";
        if (!component.empty()) p += ": component '" + component + "'";
        if (!field.empty()) p += ": field '" + field + "'";
        return p;
    }

    /// Builds one object description; a group template instance builds its roots and returns null.
    GameObject* Build(const Json& desc, Transform* parent) {
        if (!desc.is_object()) Fail("an object description must be a JSON object");
        // Names a plain object and labels messages. An instance keeps the name of its template's
        // root unless the description has a "name", which ApplyCommon sets.
        std::string name = desc.contains("name") && desc["name"].is_string() ? desc["name"].get<std::string>()
                                                                              : std::string("Object");
        if (!desc.contains("name") && desc.contains("template") && desc["template"].is_string())
            name = "<" + desc["template"].get<std::string>() + ">";
        std::string saved = objectPath;
        objectPath = saved.empty() ? name : saved + "/" + name;
        // Counts the objects already open above this one, so 128 levels are allowed. An instance
        // takes two of them, one for its own description and one for the template's root, because
        // the inner Loader starts from the raised count.
        if (nesting >= kMaxObjectNesting)
            Fail("objects nest more than " + std::to_string(kMaxObjectNesting) + " deep, templates included");
        ++nesting;
        // Keys are checked before this description's object is made, so a misspelt key is reported
        // instead of being ignored.
        for (auto& [key, value] : desc.items()) {
            bool known = false;
            for (const char* k : kObjectKeys) known |= key == k;
            if (!known) {
                field = key;
                Fail("unknown object key");
            }
        }
        GameObject* obj;
        if (desc.contains("template")) {
            obj = BuildFromTemplate(desc, parent);
        } else {
            // A plain object would never read these keys, so they are refused rather than silently
            // dropped.
            for (const char* key : {"override", "params", "edit"})
                if (desc.contains(key)) {
                    field = key;
                    Fail(std::string("'") + key + "' is only for template instances");
                }
            obj = &scene.CreateObject(name, parent);
            // Added before the children are built, so a parent stands ahead of its children in the
            // created list.
            created.push_back(obj);
            ApplyCommon(desc, *obj);
            if (desc.contains("visual")) ApplyVisual(desc["visual"], *obj);
            AddComponents(desc, *obj);
        }
        // Runs for instances too: their "children" are added beside those the template already
        // built. A group returns null, and its description cannot have this key.
        if (obj && desc.contains("children")) AddChildren(desc["children"], *obj);
        --nesting;
        objectPath = saved;
        return obj;
    }

    // Must wait until the file's objects are built, so that a reference can reach an object
    // described later than the one that holds it.
    void Finish() {
        // Deferred work may itself defer (references inside nested templates).
        for (std::size_t i = 0; i < deferred.size(); ++i) {
            // Moved out before the call, because running it may add to the list, and the list's
            // storage may then move while the function is still running. The index loop picks up
            // such additions too.
            auto fn = std::move(deferred[i].fn);
            // Empty when ApplyFields cancelled the work after the field was set a second time.
            if (fn) fn();
        }
        deferred.clear();
    }

    std::vector<GameObject*> created;

private:
    // Changes only what the description mentions. That lets the same code fill a new object,
    // adjust an instance's root and apply an edit.
    void ApplyCommon(const Json& desc, GameObject& obj) {
        struct Key {
            const char* name;
        };
        if (desc.contains("name")) {
            field = "name";
            std::string n;
            FieldTraits<std::string>::Parse(desc["name"], n, *this);
            obj.SetName(n);
        }
        if (desc.contains("id")) {
            field = "id";
            std::string id;
            FieldTraits<std::string>::Parse(desc["id"], id, *this);
            // Ids need to be unique only within one Loader. Two instances of the same template do
            // not clash, since each is built by its own.
            if (ids.count(id)) Fail("id '" + id + "' is used twice in this file");
            ids[id] = obj.Id();
        }
        if (desc.contains("tag")) {
            field = "tag";
            std::string t;
            FieldTraits<std::string>::Parse(desc["tag"], t, *this);
            obj.SetTag(t);
        }
        Transform& tr = obj.GetTransform();
        if (desc.contains("position")) {
            field = "position";
            glm::vec3 p;
            FieldTraits<glm::vec3>::Parse(desc["position"], p, *this);
            tr.SetLocalPosition(p);
        }
        if (desc.contains("rotation")) {
            field = "rotation";
            glm::quat q;
            FieldTraits<glm::quat>::Parse(desc["rotation"], q, *this);
            tr.SetLocalRotation(q);
        }
        if (desc.contains("scale")) {
            field = "scale";
            glm::vec3 s;
            // A single number scales evenly: 2 becomes (2, 2, 2).
            if (desc["scale"].is_number()) {
                float v;
                FieldTraits<float>::Parse(desc["scale"], v, *this);
                s = glm::vec3(v);
            } else {
                FieldTraits<glm::vec3>::Parse(desc["scale"], s, *this);
            }
            tr.SetLocalScale(s);
        }
        if (desc.contains("active")) {
            field = "active";
            bool a;
            FieldTraits<bool>::Parse(desc["active"], a, *this);
            obj.SetActive(a);
        }
        field.clear();
    }

    void ApplyVisual(const Json& v, GameObject& obj) {
        field = "visual";
        if (!v.is_object()) Fail("'visual' must be an object");
        Visual& vis = obj.visual;
        // Without a "shape" key a visual is a box, or has no shape when it names a sprite. This is
        // set before the loop, so a "shape" key still wins wherever it stands.
        vis.shape = v.contains("sprite") && !v.contains("shape") ? Shape::None : Shape::Box;
        for (auto& [key, value] : v.items()) {
            field = "visual." + key;
            if (key == "shape") {
                std::string s;
                FieldTraits<std::string>::Parse(value, s, *this);
                if (!ParseShape(s, vis.shape)) Fail("unknown shape '" + s + "'");
            } else if (key == "size") {
                if (value.is_number()) {
                    float f;
                    FieldTraits<float>::Parse(value, f, *this);
                    vis.size = glm::vec3(f);
                } else {
                    FieldTraits<glm::vec3>::Parse(value, vis.size, *this);
                }
            } else if (key == "color") {
                ParseColor(value, vis.color, *this);
            } else if (key == "offset") {
                FieldTraits<glm::vec3>::Parse(value, vis.offset, *this);
            } else if (key == "texture") {
                FieldTraits<std::string>::Parse(value, vis.texture, *this);
            } else if (key == "material") {
                FieldTraits<std::string>::Parse(value, vis.material, *this);
            } else if (key == "enabled") {
                FieldTraits<bool>::Parse(value, vis.enabled, *this);
            } else if (key == "sprite") {
                FieldTraits<std::string>::Parse(value, vis.sprite, *this);
                // The sprite is requested only to check that it exists, so a wrong name fails here
                // with its place in the file. Without resources the name is stored unchecked.
                if (resources && !vis.sprite.empty()) {
                    try {
                        resources->RequireSprite(vis.sprite);
                    } catch (const ContentError& e) {
                        Fail(e.what());
                    }
                }
            } else {
                Fail("unknown visual key");
            }
        }
        field.clear();
    }

    // skipType is set for entries of a "components" list, whose "type" key names the component. In
    // an override the type is the outer key, so a "type" there is treated as a field.
    void ApplyFields(const Json& fields, Component& c, const ComponentType& type, bool skipType) {
        for (auto& [key, value] : fields.items()) {
            if (skipType && key == "type") continue;
            field = key;
            const FieldInfo* f = type.FindField(key);
            if (!f) Fail("unknown field of " + type.name);
            if (const FieldRange* range = FieldRanges::Global().Find(type.name, key)) CheckRange(value, *range);
            // A field set twice in one file (a template instance's added component,
            // then its override) keeps the last value; the first one's pending
            // references point into storage the second parse has freed.
            FieldSlot slot{&c, f};
            // The set spares a scan of the whole list for fields that deferred nothing. Cancelled
            // entries stay in the list as empty functions, which Finish skips.
            if (slotsDeferring.count(slot))
                for (Pending& p : deferred)
                    if (p.slot == slot) p.fn = nullptr;
            applying = slot;
            // Comparing the list's length before and after the parse shows whether this field left
            // work behind.
            std::size_t before = deferred.size();
            f->apply(c, value, *this);
            if (deferred.size() != before) slotsDeferring.insert(slot);
            applying = {};
        }
        field.clear();
    }

    // Bounds are inclusive, and a list is checked entry by entry. With a range from 0 to 10, [3,
    // 12] fails on 12 while [0, 10] passes.
    void CheckRange(const Json& value, const FieldRange& range) {
        auto check = [&](const Json& v) {
            if (!v.is_number()) return;  // the field's own parser says what is wrong
            const double x = v.get<double>();
            if (x >= range.min && x <= range.max) return;
            Fail(NumberText(x) + " is out of range: from " + NumberText(range.min) + " to " + NumberText(range.max) +
                 (range.why.empty() ? "" : " (" + range.why + ")"));
        };
        if (value.is_array())
            for (const Json& v : value) check(v);
        else
            check(value);
    }

    // Whole numbers are written in full, where %g would turn 1000000 into 1e+06. Others keep the
    // six significant digits of %g, such as 0.25.
    static std::string NumberText(double x) {
        char text[48];
        if (std::fabs(x) < 1e15 && x == std::floor(x)) std::snprintf(text, sizeof text, "%.0f", x);
        else std::snprintf(text, sizeof text, "%g", x);
        return text;
    }

    void AddComponent(const Json& c, GameObject& obj) {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
            Fail("a component must be an object with a \"type\"");
        std::string typeName = c["type"].get<std::string>();
        component = typeName;
        const ComponentType* type = ComponentRegistry::Global().Find(typeName);
        if (!type) Fail("unknown component type");
        // A type can be registered without a create function; it is known by name but cannot be
        // built from a file.
        if (!type->create) Fail("component type cannot be created from content");
        auto made = type->create();
        // The component does not wake on being added, because loadingDepth is above 0 during a
        // load. Its fields are therefore set before its first hook runs.
        Component& ref = obj.AddComponent(std::move(made), *type);
        ApplyFields(c, ref, *type, true);
        component.clear();
    }

    void AddComponents(const Json& desc, GameObject& obj) {
        if (!desc.contains("components")) return;
        const Json& list = desc["components"];
        if (!list.is_array()) Fail("'components' must be a list");
        for (const Json& c : list) AddComponent(c, obj);
    }

    void AddChildren(const Json& list, GameObject& obj) {
        if (!list.is_array()) {
            field = "children";
            Fail("'children' must be a list");
        }
        // The result is not needed: objects attach themselves to the parent given here, and a
        // group returns null after placing its roots under it.
        for (const Json& c : list) Build(c, &obj.GetTransform());
    }

    // "override": {"Type": {fields}} on the components of `target`.
    void ApplyOverride(const Json& o, GameObject& target) {
        field = "override";
        if (!o.is_object()) Fail("'override' must map component types to fields");
        for (auto& [typeName, fields] : o.items()) {
            component = typeName;
            const ComponentType* type = ComponentRegistry::Global().Find(typeName);
            if (!type) Fail("unknown component type");
            // The loop below does not stop at the first match, so with several components of the
            // type the last one listed receives the override.
            Component* found = nullptr;
            for (auto& comp : target.Components())
                if (comp->Type() == type) found = comp.get();
            if (!found) Fail("the template's object has no such component");
            if (!fields.is_object()) Fail("overrides must be an object of fields");
            ApplyFields(fields, *found, *type, false);
        }
        component.clear();
        field.clear();
    }

    // The object a path of names leads to: from the instance root, or for a group
    // from one of its roots (the first name).
    GameObject* FindPath(const std::vector<GameObject*>& roots, bool group, const std::string& path) {
        std::vector<std::string> names;
        // Splits at each '/'. For a single root, "A/B" means child A of the root and then its
        // child B, so the root's own name is not part of the path. In a group, A is one of the
        // roots. An empty path still gives one empty name and does not stand for the root.
        for (std::size_t start = 0;;) {
            std::size_t slash = path.find('/', start);
            names.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        GameObject* at = nullptr;
        std::size_t first = 0;
        if (group) {
            for (GameObject* r : roots)
                if (r->Name() == names[0]) {
                    at = r;
                    break;
                }
            first = 1;
        } else {
            at = roots.empty() ? nullptr : roots.front();
        }
        // Among children of the same name the first is taken. A missing step leaves null, which
        // ends the loop and is returned.
        for (std::size_t i = first; at && i < names.size(); ++i) {
            GameObject* next = nullptr;
            for (Transform* c : at->GetTransform().Children())
                if (c->GetObject().Name() == names[i]) {
                    next = &c->GetObject();
                    break;
                }
            at = next;
        }
        return at;
    }

    // "edit": {"Path/To/Child": {object keys}} changes objects inside the instance.
    void ApplyEdits(const Json& edits, const std::vector<GameObject*>& roots, bool group, const std::string& path) {
        field = "edit";
        if (!edits.is_object()) Fail("'edit' must map object paths inside the template to changes");
        const std::string saved = objectPath;
        for (auto& [where, patch] : edits.items()) {
            field = "edit";
            // Names are matched as they are now, after the edits already applied, so an edit that
            // renames an object changes the paths that later ones must use.
            GameObject* target = FindPath(roots, group, where);
            if (!target) Fail("template '" + path + "' has no object '" + where + "'");
            objectPath = saved + "/" + where;
            field.clear();
            if (!patch.is_object()) Fail("an edit must be an object of object keys");
            // The keys of a patch are all checked before any of it is applied to the target.
            for (auto& [key, value] : patch.items())
                if (key == "template" || key == "params" || key == "edit") {
                    field = key;
                    Fail("an edit cannot change what the object is built from");
                } else if (std::find(std::begin(kObjectKeys), std::end(kObjectKeys), key) == std::end(kObjectKeys)) {
                    field = key;
                    Fail("unknown object key");
                }
            // Follows the order used for an instance's root: components are added before the
            // override, so an override can also reach a component the same patch adds. Ids given
            // here belong to the file holding the edit, not to the template.
            ApplyCommon(patch, *target);
            if (patch.contains("visual")) ApplyVisual(patch["visual"], *target);
            AddComponents(patch, *target);
            if (patch.contains("override")) ApplyOverride(patch["override"], *target);
            if (patch.contains("children")) AddChildren(patch["children"], *target);
        }
        objectPath = saved;
        field.clear();
    }

    // The template's description with the instance's parameters put in.
    Json Parameterised(const Template& tmpl, const Json& desc, const std::string& path) {
        // Starts from a copy of the defaults, so the template itself is unchanged. The surrounding
        // file's value replaces a default, and the instance's own replaces both: with default 2,
        // surrounding 3 and given 4 the result is 4, or 3 when nothing is given.
        Json values = tmpl.Params().is_object() ? tmpl.Params() : Json::object();
        // A parameter the instance leaves out comes from the file around it when that file
        // has one of the name (a level's look reaches its hall, tables and decoration).
        for (auto& [key, value] : values.items())
            if (auto it = scope.find(key); it != scope.end()) value = *it;
        if (desc.contains("params")) {
            field = "params";
            const Json& given = desc["params"];
            if (!given.is_object()) Fail("'params' must map parameter names to values");
            for (auto& [key, value] : given.items()) {
                // Only names the template declares may be given, which catches misspelt ones.
                // Names that merely surround the instance are not checked.
                if (!values.contains(key)) Fail("template '" + path + "' has no parameter '" + key + "'");
                values[key] = value;
            }
            field.clear();
        }
        std::string where;
        try {
            // Values reach templates further in, also through templates that do not use them.
            for (auto& [key, value] : values.items()) innerScope[key] = value;
            return Expand(tmpl.Root(), values, where, "params");
        } catch (const ContentError& e) {
            Fail(std::string("template '") + path + "' (" + tmpl.File() + "): " + e.what());
        }
    }

    // Builds the template's content with a Loader of its own, then lays the instance's changes
    // over the result. Returns the root, or null for a group, which may have several.
    GameObject* BuildFromTemplate(const Json& desc, Transform* parent) {
        field = "template";
        std::string path;
        FieldTraits<std::string>::Parse(desc["template"], path, *this);
        if (!resources) Fail("template instances need a content folder");
        // The chain holds the templates open around this file. If a contains b and b places a
        // again, the chain is a, b and the message ends in "a > b > a".
        for (const std::string& outer : templateChain)
            if (outer == path) {
                std::string chain;
                for (const std::string& p : templateChain) chain += p + " > ";
                Fail("template '" + path + "' contains itself (" + chain + path + ")");
            }
        if (templateChain.size() >= 16) Fail("templates nest more than 16 deep");
        const Template* tmpl;
        try {
            tmpl = &resources->RequireTemplate(path);
        } catch (const ContentError& e) {
            Fail(e.what());
        }
        // A template without parameters is built straight from its shared description, with no
        // copy made. Strings that start with '=' then stay plain text.
        const bool parameterised = tmpl->Params().is_object() || desc.contains("params");
        // Set afresh for each instance, because the previous one moved it into its inner Loader.
        // The surrounding values pass on even when this template declares no parameters;
        // Parameterised then puts this template's values over them.
        innerScope = scope;
        Json expanded;
        if (parameterised) expanded = Parameterised(*tmpl, desc, path);
        const Json& body = parameterised ? expanded : tmpl->Root();
        const bool group = tmpl->IsGroup();
        // A group has no single root that a name, placement or component could apply to, so only
        // keys that make sense for several objects are let through.
        if (group)
            for (auto& [key, value] : desc.items())
                if (key != "template" && key != "params" && key != "edit" && key != "comment") {
                    field = key;
                    Fail("a group template ('" + path + "') takes only 'params' and 'edit'");
                }
        std::vector<std::string> chain = templateChain;
        chain.push_back(path);
        // With its own id table, the template cannot see the ids of the file around it, nor that
        // file the template's.
        Loader inner(scene, tmpl->File(), resources, std::move(chain), nesting, std::move(innerScope));
        std::vector<GameObject*> roots;
        try {
            if (group) {
                // An entry that places another group returns null and adds nothing to roots, so
                // edit paths cannot start at the objects of that inner group.
                for (const Json& o : body["objects"])
                    if (GameObject* r = inner.Build(o, parent)) roots.push_back(r);
            } else if (GameObject* r = inner.Build(body, parent)) {
                roots.push_back(r);
            }
            // Must run before the instance's changes below. The template's references resolve
            // against its own ids first, and an override of the same field then has the last word.
            inner.Finish();
        } catch (const ContentError& e) {
            // The template's own place, behind the instance that reached it.
            Fail(e.what());
        }
        field.clear();
        // Passed outwards level by level, so the outermost load can wake everything in one batch.
        created.insert(created.end(), inner.created.begin(), inner.created.end());
        if (group) {
            if (desc.contains("edit")) ApplyEdits(desc["edit"], roots, true, path);
            return nullptr;
        }
        // Happens when the template's root is itself an instance of a group, for which Build
        // returns null.
        if (roots.empty()) Fail("template '" + path + "' builds no object");
        GameObject& root = *roots.front();
        // Applied after the template's own values, so the instance wins. Components come before
        // the override so that it can reach added ones, and Build adds the instance's children
        // later, so edits cannot name them.
        ApplyCommon(desc, root);
        if (desc.contains("visual")) ApplyVisual(desc["visual"], root);
        AddComponents(desc, root);
        if (desc.contains("override")) ApplyOverride(desc["override"], root);
        if (desc.contains("edit")) ApplyEdits(desc["edit"], roots, false, path);
        return &root;
    }

    Scene& scene;
    std::string file;
    // May be null. Template instances and template references then fail, and sprite names go
    // unchecked.
    Resources* resources;
    // Resource paths of the templates being instantiated around this file, outermost first.
    std::vector<std::string> templateChain;
    // Objects open above the one being built, counted through the templates that contain it.
    int nesting;
    // Parameter values of the file being built (a scene's "params", a template's values).
    Json scope;
    // Values for the template being placed, gathered by BuildFromTemplate and Parameterised and
    // then moved into the inner Loader as its scope.
    Json innerScope;
    // Holds object ids instead of pointers, so each lookup goes through Object::Resolve.
    std::map<std::string, ObjectId> ids;
    // Identifies one field of one component. The defaulted comparison supplies both the ordering
    // std::set needs and the equality used to cancel pending work.
    struct FieldSlot {
        const Component* component = nullptr;
        const FieldInfo* field = nullptr;
        auto operator<=>(const FieldSlot&) const = default;
    };
    struct Pending {
        FieldSlot slot;  // the field whose parse deferred it; empty for other work
        std::function<void()> fn;
    };
    FieldSlot applying;
    std::vector<Pending> deferred;
    std::set<FieldSlot> slotsDeferring;  // fields whose parse left pending work
    std::string objectPath, component, field;
};

// Holds back waking for as long as it lives, and lowers the count again when a load throws. A
// counter instead of a flag lets loads nest.
struct LoadingGuard {
    Scene& scene;
    explicit LoadingGuard(Scene& s) : scene(s) { ++scene.loadingDepth; }
    ~LoadingGuard() { --scene.loadingDepth; }
};

}  // namespace

namespace SceneFile {

// Checks the top level of the file, builds its objects with or without parameters, and wakes them
// once the guard is gone. The created list is copied out because the Loader ends with the inner
// block.
void LoadScene(Scene& scene, const Json& sceneJson, const std::string& file, Resources& resources) {
    std::vector<GameObject*> created;
    {
        LoadingGuard guard(scene);
        Loader loader(scene, file, &resources);
        if (!sceneJson.is_object() || !sceneJson.contains("objects") || !sceneJson["objects"].is_array())
            throw ContentError(file + ": a scene file must be {\"objects\": [...]}");
        for (auto& [key, value] : sceneJson.items())
            if (key != "objects" && key != "name" && key != "comment" && key != "params")
                throw ContentError(file + ": unknown scene key '" + key + "'");
        if (sceneJson.contains("params")) {
            // A scene's parameters: its own expressions and every template it places use them.
            const Json& params = sceneJson["params"];
            if (!params.is_object()) throw ContentError(file + ": 'params' must map parameter names to values");
            // Starts the path at the list, so a message reads "at objects/3/position". Only
            // "objects" is expanded, not the other scene keys.
            std::string where = "/objects";
            Json objects;
            try {
                objects = Expand(sceneJson["objects"], params, where);
            } catch (const ContentError& e) {
                throw ContentError(file + ": " + e.what());
            }
            // Receives the parameters as its scope, through which they reach templates that
            // declare the same names.
            Loader withParams(scene, file, &resources, {}, 0, params);
            for (const Json& desc : objects) withParams.Build(desc, nullptr);
            withParams.Finish();
            created = withParams.created;
        } else {
            for (const Json& desc : sceneJson["objects"]) loader.Build(desc, nullptr);
        }
        if (!sceneJson.contains("params")) {
            loader.Finish();
            created = loader.created;
        }
    }
    // At depth 0 no load surrounds this one, so the new objects can wake. Otherwise waking is left
    // to the code that raised the count.
    if (scene.loadingDepth == 0) scene.AwakeBatch(created);
}

// Builds one template as a single object for running game code. Groups are refused, because the
// caller gets a reference to exactly one root.
GameObject& Instantiate(Scene& scene, const Template& tmpl, Transform* parent, Resources* resources) {
    std::vector<GameObject*> created;
    GameObject* root;
    {
        LoadingGuard guard(scene);
        if (tmpl.IsGroup())
            throw ContentError(tmpl.File() + ": a group of objects is placed by a scene file, not instantiated alone");
        // The chain starts with this template's own path, so a template that contains itself is
        // caught at the first nested instance.
        Loader loader(scene, tmpl.File(), resources, {tmpl.ResourcePath()});
        if (tmpl.Params().is_object()) {
            // Defaults only: the game instantiates by path, without parameters.
            Json body;
            std::string where;
            try {
                body = Expand(tmpl.Root(), tmpl.Params(), where, "params");
            } catch (const ContentError& e) {
                throw ContentError(tmpl.File() + ": " + e.what());
            }
            root = loader.Build(body, parent);
        } else {
            root = loader.Build(tmpl.Root(), parent);
        }
        // A root that places a group builds several roots, or none: not one object.
        if (!root)
            throw ContentError(tmpl.File() + ": its root places a group of objects; a template instantiated on its own "
                                             "is one object");
        loader.Finish();
        created = loader.created;
    }
    // Skipped when the pose version of Scene::Instantiate has raised the count, since it still has
    // to place the object first.
    if (scene.loadingDepth == 0) scene.AwakeBatch(created);
    return *root;
}

}  // namespace SceneFile

GameObject& Scene::Instantiate(const Template& tmpl, Transform* parent) {
    // Without a runtime there is no content folder. A template that needs nothing from it can
    // still be built.
    Resources* res = runtime ? &runtime->GetResources() : nullptr;
    return SceneFile::Instantiate(*this, tmpl, parent, res);
}

GameObject& Scene::Instantiate(const Template& tmpl, const glm::vec3& position, const glm::quat& rotation,
                               Transform* parent) {
    // Place before waking, as an engine instantiating at a pose does.
    Resources* res = runtime ? &runtime->GetResources() : nullptr;
    // Keeps the inner call from waking the objects, so their first hooks already see the final
    // pose. The handler below must lower the count again, or later objects in this scene would
    // never wake on being added.
    ++loadingDepth;
    GameObject* root = nullptr;
    try {
        root = &SceneFile::Instantiate(*this, tmpl, parent, res);
    } catch (...) {
        --loadingDepth;
        throw;
    }
    --loadingDepth;
    // The given pose replaces the placement the template gave its root. These are not the local
    // setters that ApplyCommon uses.
    root->GetTransform().SetPosition(position);
    root->GetTransform().SetRotation(rotation);
    if (loadingDepth == 0) {
        std::vector<GameObject*> created;
        // The inner call returns only the root, so the new objects are gathered again by walking
        // down from it. An object is listed before its children are pushed, so parents come ahead
        // of their descendants.
        std::vector<GameObject*> stack{root};
        while (!stack.empty()) {
            GameObject* o = stack.back();
            stack.pop_back();
            created.push_back(o);
            for (Transform* c : o->GetTransform().Children()) stack.push_back(&c->GetObject());
        }
        AwakeBatch(created);
    }
    return *root;
}

}  // namespace engine
