/*
 * Turns the described members of a type into code that reads them from JSON, sets one by name or
 * copies them between instances. Registration wraps that code for each component type in a
 * ComponentType of plain function pointers, so loaders can work from a type name alone. Reading
 * recurses between ReadValue and ReadDescribedFields, with ReadContext tracking the current field
 * for error messages. References to objects in the same file are only queued while reading; the
 * caller has to run the deferred list once all objects exist. Copying follows the same members,
 * and CopyMap turns references within the copied hierarchy towards the copies.
 */
#pragma once
// One generic reader and one generic copier for every component, driven by the fields a
// component describes with BOOST_DESCRIBE_CLASS (its public settings). Register a
// component type once in its source file:
//
//     ENGINE_REGISTER_COMPONENT(Vanta::RaceManager)
//
// and scene files, template files, copies and the runner's field overrides all work.
//
// Field values in files:
//   bool, numbers, strings        as JSON values (an int field refuses 1.5)
//   enumerations                  by value name: "Circuit", "Meduim"
//   Vector2/3/4                   [x, y(, z(, w))]
//   Quaternion                    [x, y, z] Euler degrees, or [x, y, z, w]
//   Color                         [r, g, b(, a)] in 0..1, or "#RRGGBB(AA)"
//   lists                         JSON arrays
//   nested records                JSON objects (described structs)
//   Ref<SceneObject/Transform/T>   "Path/To/Object" within the same file, root name first,
//                                 {"resource": "PlayerVehicles/Bike"} for a template,
//                                 or null
//   std::shared_ptr<Asset>        a resource name, through the asset loader of that type
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include <boost/describe.hpp>
#include <boost/mp11.hpp>
#include <nlohmann/json.hpp>

#include "platform/core/SceneObject.h"

namespace engine {

using Json = nlohmann::json;

// --- enumeration names ------------------------------------------------------------

template <class E>
std::string EnumName(E value) {
    // When two enumerators share a value, the first described one gives the name. A value without
    // a name comes out as its number, such as "7", which EnumFromName does not read back.
    static_assert(boost::describe::has_describe_enumerators<E>::value, "describe the enum");
    const char* name = "";
    boost::mp11::mp_for_each<boost::describe::describe_enumerators<E>>([&](auto d) {
        if (d.value == value && name[0] == 0) name = d.name;
    });
    return name[0] ? std::string(name) : std::to_string(static_cast<long long>(value));
}

template <class E>
bool EnumFromName(std::string_view text, E& out) {
    // The match is exact, including case, and out keeps its old value when nothing matches.
    static_assert(boost::describe::has_describe_enumerators<E>::value, "describe the enum");
    bool found = false;
    boost::mp11::mp_for_each<boost::describe::describe_enumerators<E>>([&](auto d) {
        if (!found && text == d.name) {
            out = d.value;
            found = true;
        }
    });
    return found;
}

template <class E>
std::vector<std::string> EnumNames() {
    std::vector<std::string> names;
    boost::mp11::mp_for_each<boost::describe::describe_enumerators<E>>([&](auto d) { names.emplace_back(d.name); });
    return names;
}

// --- reading ------------------------------------------------------------------------

// Thrown inside the reader only; the loaders turn it into one logged error.
struct ReadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One context serves a whole read and is changed as the reader descends. A throw leaves field at
// the faulty entry, since the restoring lines are skipped.
struct ReadContext {
    std::string file;        // content-relative file name
    std::string objectPath;  // "Root/Child"
    std::string component;   // type name
    std::string field;       // "raceRewards[1].currency"
    // Resolves a reference path within the file being read (nullptr when absent).
    std::function<SceneObject*(std::string_view path)> findObject;
    // Reference resolutions run after every object of the file exists.
    std::vector<std::function<void()>> deferred;

    // Always throws ReadError, so the readers need no return after a failed check.
    [[noreturn]] void Fail(const std::string& problem) const;
    std::string Where() const;
};

// Asset loaders by type (audio clips, meshes, materials...): a resource name in, a shared
// asset out (nullptr when missing, after a warning).
class AssetLoaders {
public:
    template <class T>
    static void Register(std::function<std::shared_ptr<T>(std::string_view)> loader) {
        // The asset travels as shared_ptr<void>, which keeps its ownership and deleter. Load casts
        // it back to T, which is right because the entry is keyed by that same T. Registering T
        // again replaces the earlier loader.
        Map()[&typeid(T)] = [loader](std::string_view name) -> std::shared_ptr<void> { return loader(name); };
    }
    template <class T>
    static std::shared_ptr<T> Load(std::string_view name) {
        auto it = Map().find(&typeid(T));
        // A type without a loader gives the same nullptr as a missing asset, which is why
        // ReadValue asks Has first and reports that case as an error.
        if (it == Map().end()) return nullptr;
        return std::static_pointer_cast<T>(it->second(name));
    }
    template <class T>
    static bool Has() { return Map().count(&typeid(T)) != 0; }

private:
    using Fn = std::function<std::shared_ptr<void>(std::string_view)>;
    static std::unordered_map<const std::type_info*, Fn>& Map();
};

// Returns nullptr after a warning when the template is unavailable, but throws through ctx when
// the template refers back to itself.
SceneObject* LoadTemplateForReference(std::string_view resource, const ReadContext& ctx);

// Extension point: specialise for a field type the generic reader does not know.
template <class T>
struct FieldTraits {
    // A specialisation sets this to true and supplies Read(out, json, ctx) and Copy(dst, src,
    // map). Both ReadValue and CopyValue test it before anything else, so it also overrides their
    // built-in handling of a type.
    static constexpr bool custom = false;
};

namespace reflect_detail {
template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T> struct IsShared : std::false_type {};
template <class T> struct IsShared<std::shared_ptr<T>> : std::true_type { using Target = T; };
template <class T> struct IsGlmVec : std::false_type {};
template <glm::length_t N, class V, glm::qualifier Q> struct IsGlmVec<glm::vec<N, V, Q>> : std::true_type {
    static constexpr int size = N;
};
// glm vectors offer r, g, b and a as other names for their components, so they have to be excluded
// by hand.
template <class T> constexpr bool kColorLike = requires(T c) { c.r; c.g; c.b; c.a; } && !IsGlmVec<T>::value;
// Depends on a template parameter so that the static_assert in ReadValue fires only when that
// branch is instantiated, not whenever the header is compiled.
template <class> constexpr bool kAlwaysFalse = false;
std::string TypeName(const Json& j);
std::string ShortNumber(double value);  // "3.4e+38"
bool ParseHexColor(std::string_view text, float rgba[4]);
}  // namespace reflect_detail

// Declared ahead because records and lists recurse: ReadDescribedFields calls it for each member,
// and it calls ReadDescribedFields for nested records.
template <class T> void ReadValue(T& out, const Json& j, ReadContext& ctx);

// A whole number that fits T: a value beyond T's range is refused, never wrapped.
template <class T>
T ReadWhole(const Json& j, ReadContext& ctx) {
    using Limits = std::numeric_limits<T>;
    // Leaves by exception, so the casts after each call to it are reached only with a value that
    // fits.
    auto beyond = [&]() {
        ctx.Fail(j.dump() + " is beyond the range of the field (" + std::to_string(Limits::min()) + " to " +
                 std::to_string(Limits::max()) + ")");
    };
    // Has to come before the signed test: the JSON library counts unsigned numbers as integers
    // too, and one above the long long maximum would wrap there. 300 into a uint8_t stops here, as
    // 300 > 255.
    if (j.is_number_unsigned()) {
        const unsigned long long v = j.get<unsigned long long>();
        if (v > static_cast<unsigned long long>(Limits::max())) beyond();
        return static_cast<T>(v);
    }
    if (j.is_number_integer()) {
        const long long v = j.get<long long>();
        // Negative and other values are compared apart, so no negative number is ever converted to
        // unsigned. An unsigned T refuses any negative at once; an int8_t takes -128 and refuses
        // -129.
        if (v < 0 ? (!Limits::is_signed || v < static_cast<long long>(Limits::min()))
                  : static_cast<unsigned long long>(v) > static_cast<unsigned long long>(Limits::max()))
            beyond();
        return static_cast<T>(v);
    }
    if (j.is_number_float()) {
        const double d = j.get<double>();
        // 2.0 passes as 2 and 1.5 is refused. Infinity equals its own floor and is caught by the
        // range test below.
        if (d != std::floor(d)) ctx.Fail("expected a whole number, got " + reflect_detail::TypeName(j));
        // Compared in doubles against powers of two, which are exact: T's range is
        // [-2^digits, 2^digits) when signed, [0, 2^digits) when not.
        const double top = std::ldexp(1.0, Limits::digits);
        // For a 32-bit int top is 2147483648.0, so 2147483647.0 passes and 2147483648.0 does not,
        // while -2147483648.0 is still allowed. The test must precede the cast, because converting
        // a double that is out of range is undefined.
        if (d >= top || d < (Limits::is_signed ? -top : 0.0)) beyond();
        return static_cast<T>(d);
    }
    ctx.Fail("expected a whole number, got " + reflect_detail::TypeName(j));
}

// A number that T can hold: 1e39 into a float is refused rather than read as infinity.
template <class T>
T ReadReal(const Json& j, ReadContext& ctx, const char* expected) {
    // Whole numbers are accepted as well, so 3 is a valid float.
    if (!j.is_number()) ctx.Fail(std::string(expected) + ", got " + reflect_detail::TypeName(j));
    const double d = j.get<double>();
    // Checked as a double, before narrowing. Only the magnitude matters: a value such as 0.1 is
    // quietly rounded to the nearest T.
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max()))
        ctx.Fail(j.dump() + " is beyond the range of the field (a " + (sizeof(T) == sizeof(float) ? "float" : "double") +
                 " holds up to " + reflect_detail::ShortNumber(static_cast<double>(std::numeric_limits<T>::max())) + ")");
    return static_cast<T>(d);
}

// Walks the keys of the file, not the members of T, so a member the file does not mention keeps
// the value it already had, normally its default. A key that matches no public member, inherited
// ones included, is an error, which catches misspelt settings.
template <class T>
void ReadDescribedFields(T& out, const Json& object, ReadContext& ctx, bool componentKeys) {
    using namespace boost::describe;
    if (!object.is_object()) ctx.Fail("expected an object, got " + reflect_detail::TypeName(object));
    // Kept so that each key extends the same prefix: with base "raceRewards[1]", the key
    // "currency" is reported as "raceRewards[1].currency". It is put back at the end for the
    // caller's next field.
    const std::string base = ctx.field;
    for (auto it = object.begin(); it != object.end(); ++it) {
        // A component entry also carries its "type" and "enabled" flag, read by the loader.
        if (componentKeys && (it.key() == "type" || it.key() == "enabled")) continue;
        bool known = false;
        boost::mp11::mp_for_each<describe_members<T, mod_public | mod_inherited>>([&](auto d) {
            // mp_for_each cannot be left early, so once a member has matched, the remaining ones
            // are passed over here.
            if (known || it.key() != d.name) return;
            known = true;
            ctx.field = base.empty() ? std::string(d.name) : base + "." + d.name;
            ReadValue(out.*d.pointer, it.value(), ctx);
        });
        if (!known) {
            ctx.field = base.empty() ? it.key() : base + "." + it.key();
            ctx.Fail("unknown field");
        }
    }
    ctx.field = base;
}

// The branch is picked at compile time and the order counts: bool is also an integral type and
// must come first, and described records come last so that types with a notation of their own are
// taken before them. A ReadError can leave out partly filled, for instance a list with only its
// first elements read.
template <class T>
void ReadValue(T& out, const Json& j, ReadContext& ctx) {
    using namespace reflect_detail;
    if constexpr (FieldTraits<T>::custom) {
        FieldTraits<T>::Read(out, j, ctx);
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!j.is_boolean()) ctx.Fail("expected true or false, got " + TypeName(j));
        out = j.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        out = ReadWhole<T>(j, ctx);
    } else if constexpr (std::is_floating_point_v<T>) {
        out = ReadReal<T>(j, ctx, "expected a number");
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!j.is_string()) ctx.Fail("expected a string, got " + TypeName(j));
        out = j.get<std::string>();
    } else if constexpr (std::is_enum_v<T>) {
        // Numbers are refused even when they match an enumerator; the message lists every accepted
        // name.
        if (!j.is_string() || !EnumFromName(j.get<std::string>(), out)) {
            std::string names;
            for (auto& n : EnumNames<T>()) names += (names.empty() ? "" : ", ") + n;
            ctx.Fail("expected one of " + names + ", got " + (j.is_string() ? "\"" + j.get<std::string>() + "\"" : TypeName(j)));
        }
    } else if constexpr (IsGlmVec<T>::value) {
        constexpr int n = IsGlmVec<T>::size;
        // The length must match exactly; a Vector3 takes neither two numbers nor four.
        if (!j.is_array() || j.size() != n) ctx.Fail("expected an array of " + std::to_string(n) + " numbers");
        for (int i = 0; i < n; ++i) {
            using Element = typename T::value_type;
            if constexpr (std::is_integral_v<Element>) out[i] = ReadWhole<Element>(j[i], ctx);
            else out[i] = ReadReal<Element>(j[i], ctx, ("expected an array of " + std::to_string(n) + " numbers").c_str());
        }
    } else if constexpr (std::is_same_v<T, Quaternion>) {
        if (!j.is_array() || (j.size() != 3 && j.size() != 4)) ctx.Fail("expected [x, y, z] Euler degrees or [x, y, z, w]");
        float v[4] = {0, 0, 0, 1};
        for (size_t i = 0; i < j.size(); ++i) v[i] = ReadReal<float>(j[i], ctx, "expected numbers in the rotation");
        // Files put w last while the constructor takes it first, hence v[3] in front. [0, 0, 0, 1]
        // is no rotation, the same as [0, 0, 0] in degrees.
        if (j.size() == 3) out = Euler(v[0], v[1], v[2]);
        else out = Quaternion(v[3], v[0], v[1], v[2]);
    } else if constexpr (kColorLike<T>) {
        // The starting alpha of 1 stands when an array gives only three numbers.
        float c[4] = {1, 1, 1, 1};
        if (j.is_string()) {
            if (!ParseHexColor(j.get<std::string>(), c)) ctx.Fail("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
        } else if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
            for (size_t i = 0; i < j.size(); ++i) {
                c[i] = ReadReal<float>(j[i], ctx, "expected colour numbers in 0..1");
            }
        } else {
            ctx.Fail("expected a colour [r, g, b(, a)] or \"#RRGGBB\"");
        }
        out.r = c[0]; out.g = c[1]; out.b = c[2]; out.a = c[3];
    } else if constexpr (IsRef<T>::value) {
        using Target = typename IsRef<T>::Target;
        if (j.is_null()) {
            out.reset();
        } else if (j.is_object() && j.contains("resource") && j["resource"].is_string() && j.size() == 1) {
            // Resolved at once, not queued, because a template does not depend on the objects of
            // this file. An unavailable one comes back as nullptr and leaves the field empty.
            SceneObject* tmpl = LoadTemplateForReference(j["resource"].get<std::string>(), ctx);
            // Get's result is stored as it is: a template lacking the wanted component gives an
            // empty reference here, where an object path to such an object is an error.
            if constexpr (std::is_same_v<Target, SceneObject>) out = tmpl;
            else if constexpr (std::is_same_v<Target, Transform>) out = tmpl ? &tmpl->transform() : nullptr;
            else out = tmpl ? tmpl->template Get<Target>() : nullptr;
        } else if (j.is_string()) {
            // By the time the queued function runs, ctx has moved on to other fields, so the place
            // is copied now for its error messages. The lookup and the queue are left empty, as
            // the messages do not use them.
            ReadContext snapshot{ctx.file, ctx.objectPath, ctx.component, ctx.field, {}, {}};
            std::string path = j.get<std::string>();
            // The raw address is written to later, so the field must stay where it is until the
            // deferred list has run: the component must not be destroyed and a list holding the
            // reference must not be resized.
            T* slot = &out;
            ctx.deferred.push_back([slot, path, snapshot, find = ctx.findObject]() {
                // Without a lookup function every path counts as absent and fails.
                SceneObject* g = find ? find(path) : nullptr;
                if (!g) snapshot.Fail("no object at \"" + path + "\"");
                if constexpr (std::is_same_v<Target, SceneObject>) {
                    *slot = g;
                } else if constexpr (std::is_same_v<Target, Transform>) {
                    *slot = &g->transform();
                } else {
                    Target* c = g->template Get<Target>();
                    if (!c) snapshot.Fail("object \"" + path + "\" has no component of the field's type");
                    *slot = c;
                }
            });
        } else {
            ctx.Fail("expected an object path, {\"resource\": name} or null, got " + TypeName(j));
        }
    } else if constexpr (IsVector<T>::value) {
        if (!j.is_array()) ctx.Fail("expected an array, got " + TypeName(j));
        // Clearing first makes every element start from its defaults. With resize alone, a record
        // that leaves out a field would keep the value of the old element in that place. Sizing
        // the list in one go, before any element is read, also keeps the addresses held by
        // deferred references valid.
        out.clear();
        out.resize(j.size());
        const std::string base = ctx.field;
        for (size_t i = 0; i < j.size(); ++i) {
            ctx.field = base + "[" + std::to_string(i) + "]";
            // std::vector<bool> hands out proxies instead of bool&, so the value goes through a
            // local.
            if constexpr (std::is_same_v<typename T::value_type, bool>) {
                bool b = false;
                ReadValue(b, j[i], ctx);
                out[i] = b;
            } else {
                ReadValue(out[i], j[i], ctx);
            }
        }
        ctx.field = base;
    } else if constexpr (IsShared<T>::value) {
        using Asset = typename IsShared<T>::Target;
        if (j.is_null()) {
            out.reset();
        } else if (!j.is_string()) {
            ctx.Fail("expected a resource name, got " + TypeName(j));
        } else if (!AssetLoaders::Has<Asset>()) {
            // A type with no loader is an error in the file being read, whereas a loader that
            // returns nullptr just leaves the field empty and reading goes on.
            ctx.Fail("this kind of resource cannot be loaded here");
        } else {
            out = AssetLoaders::Load<Asset>(j.get<std::string>());
        }
    } else if constexpr (boost::describe::has_describe_members<T>::value) {
        // The false makes "type" and "enabled" ordinary keys inside a nested record; they are
        // skipped only at the top of a component entry.
        ReadDescribedFields(out, j, ctx, false);
    } else {
        static_assert(kAlwaysFalse<T>, "a described field has a type the reader does not know: add FieldTraits");
    }
}

// --- copying ------------------------------------------------------------------------

// Source object → its copy, for every object and component of a copied hierarchy.
struct CopyMap {
    // Has to hold every object and component of the hierarchy before fields are copied, since a
    // target not found here is taken to lie outside it.
    std::unordered_map<const Object*, Object*> map;
    template <class T>
    Ref<T> Redirect(const Ref<T>& r) const {
        // A reference whose target is gone becomes empty in the copy. One to an object outside the
        // hierarchy is kept, so original and copy share that target, while one inside is switched
        // to the counterpart. The cast back to T relies on each entry pairing objects of the same
        // type.
        T* target = r.get();
        if (!target) return {};
        auto it = map.find(static_cast<const Object*>(target));
        return it == map.end() ? r : Ref<T>(static_cast<T*>(it->second));
    }
};

// Copies only what is described as public. Private and undescribed members of dst keep the values
// they had, so a component's running state does not travel with its settings.
template <class T>
void CopyValue(T& dst, const T& src, const CopyMap& map) {
    using namespace reflect_detail;
    if constexpr (FieldTraits<T>::custom) {
        FieldTraits<T>::Copy(dst, src, map);
    } else if constexpr (IsRef<T>::value) {
        dst = map.Redirect(src);
    } else if constexpr (IsVector<T>::value) {
        if constexpr (std::is_same_v<typename T::value_type, bool>) {
            dst = src;
        } else {
            // Elements are copied one by one instead of assigning the whole list, because
            // references nested in them have to pass through Redirect too.
            dst.resize(src.size());
            for (size_t i = 0; i < src.size(); ++i) CopyValue(dst[i], src[i], map);
        }
    } else if constexpr (boost::describe::has_describe_members<T>::value && !std::is_enum_v<T>) {
        boost::mp11::mp_for_each<boost::describe::describe_members<T, boost::describe::mod_public | boost::describe::mod_inherited>>(
            [&](auto d) { CopyValue(dst.*d.pointer, src.*d.pointer, map); });
    } else {
        // Plain values end here, and so do shared_ptr fields: the copy shares the asset with its
        // source instead of duplicating it.
        dst = src;
    }
}

// --- the component type registry ---------------------------------------------------

struct ComponentType {
    // The short name without namespace, which is also the key for finding the type by name.
    std::string name;
    const std::type_info* info = nullptr;
    uint32_t callbacks = 0;
    // Plain function pointers suffice because the lambdas behind them capture nothing; the
    // concrete type is fixed by the template that made them.
    std::unique_ptr<Component> (*create)() = nullptr;
    // This and the two functions below cast the Component to the registered type without a check,
    // so they must be given instances of exactly the type that info names.
    void (*read)(Component&, const Json& fields, ReadContext& ctx) = nullptr;
    // Sets one field by name; returns false when the type has no such field.
    bool (*setField)(Component&, std::string_view field, const Json& value, ReadContext& ctx) = nullptr;
    void (*copy)(const Component& src, Component& dst, const CopyMap& map) = nullptr;
    std::vector<std::string> fields;
    size_t index = 0;  // its place among the registered types, from 0
};

class ComponentTypes {
public:
    static void Register(ComponentType type);
    static const ComponentType* Find(std::string_view name);
    static const ComponentType* Find(const std::type_info& info);
    static std::vector<const ComponentType*> All();
};

template <class T>
bool RegisterComponentType(std::string_view qualifiedName) {
    using namespace boost::describe;
    static_assert(has_describe_members<T>::value, "describe the component with BOOST_DESCRIBE_CLASS");
    ComponentType t;
    std::string_view n = qualifiedName;
    // For "Vanta::RaceManager" the last "::" is at 5, so the name starts at 7: "RaceManager". A
    // name without "::" is used whole.
    if (auto pos = n.rfind("::"); pos != std::string_view::npos) n = n.substr(pos + 2);
    t.name = std::string(n);
    t.info = &typeid(T);
    t.callbacks = CallbackMaskOf<T>();
    t.create = []() -> std::unique_ptr<Component> { return std::make_unique<T>(); };
    // The true lets an entry carry "type" and "enabled" beside its fields.
    t.read = [](Component& c, const Json& j, ReadContext& ctx) { ReadDescribedFields(static_cast<T&>(c), j, ctx, true); };
    t.setField = [](Component& c, std::string_view field, const Json& value, ReadContext& ctx) {
        bool found = false;
        boost::mp11::mp_for_each<describe_members<T, mod_public | mod_inherited>>([&](auto d) {
            if (found || field != d.name) return;
            found = true;
            // Replaces whatever field the context held. A value that is an object path is only
            // queued in ctx.deferred, so the caller has to run that list here as well before the
            // reference is filled.
            ctx.field = d.name;
            ReadValue(static_cast<T&>(c).*d.pointer, value, ctx);
        });
        return found;
    };
    t.copy = [](const Component& s, Component& d, const CopyMap& map) {
        CopyValue(static_cast<T&>(d), static_cast<const T&>(s), map);
    };
    boost::mp11::mp_for_each<describe_members<T, mod_public | mod_inherited>>([&](auto d) { t.fields.emplace_back(d.name); });
    ComponentTypes::Register(std::move(t));
    // The result exists so that a static variable can be initialised with the call; it is true
    // even when the registry refused a duplicate name.
    return true;
}

// The extra level lets __COUNTER__ expand before it is pasted; with ## applied directly, the
// variable's name would contain the word __COUNTER__ itself and a second use in one file would
// clash.
#define ENGINE_CONCAT_INNER(a, b) a##b
#define ENGINE_CONCAT(a, b) ENGINE_CONCAT_INNER(a, b)
// Registers during static initialisation, through the initialiser of a uniquely named variable.
// #Type passes the name as written, so its namespace is still there for RegisterComponentType to
// cut off.
#define ENGINE_REGISTER_COMPONENT(Type) \
    [[maybe_unused]] static const bool ENGINE_CONCAT(engine_component_registered_, __COUNTER__) = \
        ::engine::RegisterComponentType<Type>(#Type);

}  // namespace engine
