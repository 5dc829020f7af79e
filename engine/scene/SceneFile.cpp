#include "engine/scene/SceneFile.h"

#include <cstdio>
#include <map>
#include <set>

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Template.h"

namespace engine {

void ParseColor(const Json& j, glm::vec4& out, FieldContext& ctx) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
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
        out = {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
        return;
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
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

void FieldTraits<glm::quat>::Parse(const Json& j, glm::quat& out, FieldContext& ctx) {
    glm::vec3 e;
    FieldTraits<glm::vec3>::Parse(j, e, ctx);
    out = Transform::FromEuler(e);
}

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
        ctx.Fail(e.what());
    }
}

std::string ComponentTypeNameOf(const std::type_info& type) {
    const ComponentType* t = ComponentRegistry::Global().Find(std::type_index(type));
    return t ? t->name : std::string("component of the required type");
}

namespace {

// Real trees are a handful of levels deep; the cap keeps a runaway file (or a
// chain of templates) from exhausting the stack of the recursive build.
constexpr int kMaxObjectNesting = 128;

const char* const kObjectKeys[] = {"name",   "id",       "tag",      "active",     "position", "rotation",
                                   "scale",  "visual",   "components", "children", "template", "override"};

class Loader : public FieldContext {
public:
    Loader(Scene& scene, std::string file, Resources* resources, std::vector<std::string> templateChain = {},
           int nesting = 0)
        : scene(scene),
          file(std::move(file)),
          resources(resources),
          templateChain(std::move(templateChain)),
          nesting(nesting) {}

    GameObject* FindById(const std::string& id) override {
        auto it = ids.find(id);
        return it == ids.end() ? nullptr : static_cast<GameObject*>(Object::Resolve(it->second));
    }
    void Defer(std::function<void()> fn) override { deferred.push_back({applying, std::move(fn)}); }
    Resources* GetResources() override { return resources; }
    std::string Place() const override {
        std::string p = file;
        if (!objectPath.empty()) p += ": object '" + objectPath + "'";
        if (!component.empty()) p += ": component '" + component + "'";
        if (!field.empty()) p += ": field '" + field + "'";
        return p;
    }

    GameObject& Build(const Json& desc, Transform* parent) {
        if (!desc.is_object()) Fail("an object description must be a JSON object");
        std::string name = desc.contains("name") && desc["name"].is_string() ? desc["name"].get<std::string>()
                                                                              : std::string("Object");
        std::string saved = objectPath;
        objectPath = saved.empty() ? name : saved + "/" + name;
        if (nesting >= kMaxObjectNesting)
            Fail("objects nest more than " + std::to_string(kMaxObjectNesting) + " deep, templates included");
        ++nesting;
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
            obj = &BuildFromTemplate(desc, parent);
        } else {
            obj = &scene.CreateObject(name, parent);
            created.push_back(obj);
            ApplyCommon(desc, *obj);
            if (desc.contains("visual")) ApplyVisual(desc["visual"], *obj);
            if (desc.contains("components")) {
                const Json& list = desc["components"];
                if (!list.is_array()) Fail("'components' must be a list");
                for (const Json& c : list) AddComponent(c, *obj);
            }
            if (desc.contains("override")) {
                field = "override";
                Fail("'override' is only for template instances");
            }
        }
        if (desc.contains("children")) {
            const Json& list = desc["children"];
            if (!list.is_array()) Fail("'children' must be a list");
            for (const Json& c : list) Build(c, &obj->GetTransform());
        }
        --nesting;
        objectPath = saved;
        return *obj;
    }

    void Finish() {
        // Deferred work may itself defer (references inside nested templates).
        for (std::size_t i = 0; i < deferred.size(); ++i) {
            auto fn = std::move(deferred[i].fn);
            if (fn) fn();
        }
        deferred.clear();
    }

    std::vector<GameObject*> created;

private:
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

    void ApplyFields(const Json& fields, Component& c, const ComponentType& type, bool skipType) {
        for (auto& [key, value] : fields.items()) {
            if (skipType && key == "type") continue;
            field = key;
            const FieldInfo* f = type.FindField(key);
            if (!f) Fail("unknown field of " + type.name);
            // A field set twice in one file (a template instance's added component,
            // then its override) keeps the last value; the first one's pending
            // references point into storage the second parse has freed.
            FieldSlot slot{&c, f};
            if (slotsDeferring.count(slot))
                for (Pending& p : deferred)
                    if (p.slot == slot) p.fn = nullptr;
            applying = slot;
            std::size_t before = deferred.size();
            f->apply(c, value, *this);
            if (deferred.size() != before) slotsDeferring.insert(slot);
            applying = {};
        }
        field.clear();
    }

    void AddComponent(const Json& c, GameObject& obj) {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
            Fail("a component must be an object with a \"type\"");
        std::string typeName = c["type"].get<std::string>();
        component = typeName;
        const ComponentType* type = ComponentRegistry::Global().Find(typeName);
        if (!type) Fail("unknown component type");
        if (!type->create) Fail("component type cannot be created from content");
        auto made = type->create();
        Component& ref = obj.AddComponent(std::move(made), *type);
        ApplyFields(c, ref, *type, true);
        component.clear();
    }

    GameObject& BuildFromTemplate(const Json& desc, Transform* parent) {
        field = "template";
        std::string path;
        FieldTraits<std::string>::Parse(desc["template"], path, *this);
        if (!resources) Fail("template instances need a content folder");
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
        std::vector<std::string> chain = templateChain;
        chain.push_back(path);
        Loader inner(scene, tmpl->File(), resources, std::move(chain), nesting);
        GameObject* built;
        try {
            built = &inner.Build(tmpl->Root(), parent);
            inner.Finish();
        } catch (const ContentError& e) {
            // The template's own place, behind the instance that reached it.
            Fail(e.what());
        }
        field.clear();
        GameObject& root = *built;
        created.insert(created.end(), inner.created.begin(), inner.created.end());
        ApplyCommon(desc, root);
        if (desc.contains("visual")) ApplyVisual(desc["visual"], root);
        if (desc.contains("components")) {
            const Json& list = desc["components"];
            if (!list.is_array()) Fail("'components' must be a list");
            for (const Json& c : list) AddComponent(c, root);
        }
        if (desc.contains("override")) {
            field = "override";
            const Json& o = desc["override"];
            if (!o.is_object()) Fail("'override' must map component types to fields");
            for (auto& [typeName, fields] : o.items()) {
                component = typeName;
                const ComponentType* type = ComponentRegistry::Global().Find(typeName);
                if (!type) Fail("unknown component type");
                Component* target = nullptr;
                for (auto& comp : root.Components())
                    if (comp->Type() == type) target = comp.get();
                if (!target) Fail("the template's root has no such component");
                if (!fields.is_object()) Fail("overrides must be an object of fields");
                ApplyFields(fields, *target, *type, false);
            }
            component.clear();
        }
        return root;
    }

    Scene& scene;
    std::string file;
    Resources* resources;
    // Resource paths of the templates being instantiated around this file, outermost first.
    std::vector<std::string> templateChain;
    // Objects open above the one being built, counted through the templates that contain it.
    int nesting;
    std::map<std::string, ObjectId> ids;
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

struct LoadingGuard {
    Scene& scene;
    explicit LoadingGuard(Scene& s) : scene(s) { ++scene.loadingDepth; }
    ~LoadingGuard() { --scene.loadingDepth; }
};

}  // namespace

namespace SceneFile {

void LoadScene(Scene& scene, const Json& sceneJson, const std::string& file, Resources& resources) {
    std::vector<GameObject*> created;
    {
        LoadingGuard guard(scene);
        Loader loader(scene, file, &resources);
        if (!sceneJson.is_object() || !sceneJson.contains("objects") || !sceneJson["objects"].is_array())
            throw ContentError(file + ": a scene file must be {\"objects\": [...]}");
        for (auto& [key, value] : sceneJson.items())
            if (key != "objects" && key != "name" && key != "comment")
                throw ContentError(file + ": unknown scene key '" + key + "'");
        for (const Json& desc : sceneJson["objects"]) loader.Build(desc, nullptr);
        loader.Finish();
        created = loader.created;
    }
    if (scene.loadingDepth == 0) scene.AwakeBatch(created);
}

GameObject& Instantiate(Scene& scene, const Template& tmpl, Transform* parent, Resources* resources) {
    std::vector<GameObject*> created;
    GameObject* root;
    {
        LoadingGuard guard(scene);
        Loader loader(scene, tmpl.File(), resources, {tmpl.ResourcePath()});
        root = &loader.Build(tmpl.Root(), parent);
        loader.Finish();
        created = loader.created;
    }
    if (scene.loadingDepth == 0) scene.AwakeBatch(created);
    return *root;
}

}  // namespace SceneFile

GameObject& Scene::Instantiate(const Template& tmpl, Transform* parent) {
    Resources* res = runtime ? &runtime->GetResources() : nullptr;
    return SceneFile::Instantiate(*this, tmpl, parent, res);
}

GameObject& Scene::Instantiate(const Template& tmpl, const glm::vec3& position, const glm::quat& rotation,
                               Transform* parent) {
    // Place before waking, as an engine instantiating at a pose does.
    Resources* res = runtime ? &runtime->GetResources() : nullptr;
    ++loadingDepth;
    GameObject* root = nullptr;
    try {
        root = &SceneFile::Instantiate(*this, tmpl, parent, res);
    } catch (...) {
        --loadingDepth;
        throw;
    }
    --loadingDepth;
    root->GetTransform().SetPosition(position);
    root->GetTransform().SetRotation(rotation);
    if (loadingDepth == 0) {
        std::vector<GameObject*> created;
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
