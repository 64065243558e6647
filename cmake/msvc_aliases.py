#!/usr/bin/env python3
"""Exports every member of tevrtp.dll's exported classes under its MSVC name.

A host of the Microsoft C++ ABI refers to members by MSVC-decorated names,
while GCC (mingw) gives them Itanium names. clang mangles the public
headers both ways: its AST of the headers for <arch>-pc-windows-msvc gives
the MSVC name of each member, its AST for <arch>-w64-mingw32 the GCC one
(arch i686 or x86_64, --arch). Members are paired by class, name and type;
the result is a module definition (.def) for GNU ld that adds each MSVC
name as an alias of the GCC symbol, and a source file of constructor shims:
an MSVC constructor returns `this` (in EAX, or RAX on x64), a GCC one does
not. A class whose default constructor takes default arguments also gets
its default-constructor closure (??_F), which cl.exe calls for
`new T[n]` of an imported class instead of passing the arguments itself.

Fails (exit status 1) when a member has no counterpart, so that a public
member without an MSVC name cannot be built.

  msvc_aliases.py --clang CLANG [--arch i686|x86_64] --def OUT.def --shims OUT.cpp
                  [--include DIR]... [--gnu-include DIR]... HEADER...
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

MEMBER_KINDS = ("CXXMethodDecl", "CXXConstructorDecl", "CXXDestructorDecl", "CXXConversionDecl")
EXPORT_ATTRS = ("DLLExportAttr", "DLLImportAttr")
# What each architecture changes: the calling convention of members (only
# x86 has thiscall), whether the linker adds '_' to symbol names (only x86)
# and the MSVC qualifiers of a member's this pointer (x64 adds E, a 64-bit
# pointer, and names the calling convention A where x86 names thiscall E).
ARCHES = {
    "i686": {"member_cc": "__attribute__((thiscall)) ", "c_prefix": "_", "this_quals": "AE"},
    "x86_64": {"member_cc": "", "c_prefix": "", "this_quals": "EAA"},
}


def ast_of(clang, target, headers, includes, extra):
    with tempfile.NamedTemporaryFile("w", suffix=".cpp", delete=False) as tu:
        for h in headers:
            tu.write('#include "%s"\n' % os.path.abspath(h))
        name = tu.name
    try:
        cmd = [clang, "--target=" + target, "-std=c++17", "-fsyntax-only", "-DTEVRTP_BUILDING",
               "-Xclang", "-ast-dump=json"] + extra
        cmd += ["-I" + d for d in includes] + [name]
        out = subprocess.run(cmd, check=True, stdout=subprocess.PIPE).stdout
    finally:
        os.unlink(name)
    return json.loads(out)


def exported_classes(node, found):
    if node.get("kind") == "CXXRecordDecl" and node.get("completeDefinition"):
        inner = node.get("inner", [])
        if any(c.get("kind") in EXPORT_ATTRS for c in inner):
            found.setdefault(node["name"], inner)
    for child in node.get("inner", []):
        exported_classes(child, found)
    return found


def clean_type(qual_type):
    for attr in ("__attribute__((thiscall))", "__attribute__((cdecl))", "noexcept"):
        qual_type = qual_type.replace(attr, "")
    return re.sub(r"\s+", " ", qual_type).strip()


def members(inner):
    """Declared (not implicit, not inline-defined) members: key -> decl."""
    out = {}
    for decl in inner:
        kind = decl.get("kind", "")
        if kind.startswith("CXX") and kind.endswith("Decl") and kind not in MEMBER_KINDS + ("CXXRecordDecl",):
            raise SystemExit("msvc_aliases: unknown member kind %s (%s)" % (kind, decl.get("name")))
        if kind not in MEMBER_KINDS or decl.get("isImplicit"):
            continue
        if any(c.get("kind") == "CompoundStmt" for c in decl.get("inner", [])):
            continue  # defined in the header: the host compiles its own copy
        out[(decl["name"], clean_type(decl["type"]["qualType"]))] = decl
    return out


def parameter_types(qual_type):
    inside = qual_type[qual_type.index("(") + 1:qual_type.rindex(")")]
    params, depth, cur = [], 0, ""
    for ch in inside:
        if ch == "," and depth == 0:
            params.append(cur.strip())
            cur = ""
            continue
        depth += ch in "(<"
        depth -= ch in ")>"
        cur += ch
    if cur.strip() and cur.strip() != "void":
        params.append(cur.strip())
    return params


def msvc_destructor_name(cls, decl, arch):
    # clang names the complete destructor ??_D; callers use ??1, which is
    # the same function for a class without virtual bases.
    return "??1%s@@%s%s@XZ" % (cls, "U" if decl.get("virtual") else "Q", ARCHES[arch]["this_quals"])


def takes_no_argument(decl):
    """A constructor callable without arguments: every parameter has a default."""
    params = [c for c in decl.get("inner", []) if c.get("kind") == "ParmVarDecl"]
    return bool(params) and all("init" in p for p in params)


def closure_name(cls, constructor_name):
    # ??0Cls@@Q<this qualifiers>@<params>@Z -> ??_FCls@@Q<this qualifiers>XXZ:
    # the closure is a member taking nothing and returning nothing, with the
    # constructor's own access and this-pointer qualifiers (AE on x86, EAA on x64).
    head = "??0%s@@Q" % cls
    if not constructor_name.startswith(head):
        raise SystemExit("msvc_aliases: unexpected constructor name %s" % constructor_name)
    return "??_F%s@@Q%sXXZ" % (cls, constructor_name[len(head):].split("@")[0])


def pair_class(cls, msvc, gnu, arch, aliases, shims, missing):
    cc = ARCHES[arch]["member_cc"]
    for key, decl in sorted(msvc.items()):
        other = gnu.get(key)
        if other is None:
            missing.append("%s::%s %s" % (cls, key[0], key[1]))
            continue
        gnu_name = other["mangledName"]
        prefix = ARCHES[arch]["c_prefix"]
        if prefix and gnu_name.startswith(prefix):
            gnu_name = gnu_name[len(prefix):]  # the symbol prefix is ld's to add
        if decl["kind"] == "CXXConstructorDecl":
            shim = "tevrtp_msvc_constructor_%d" % len(shims)
            params = parameter_types(key[1])
            args = ", ".join("%s a%d" % (t, i) for i, t in enumerate(params))
            call = ", ".join("a%d" % i for i in range(len(params)))
            shims.append('extern "C" %svoid* %s(%s* self%s) {\n'
                         '  return ::new (static_cast<void*>(self)) %s(%s);\n}\n'
                         % (cc, shim, cls, ", " + args if args else "", cls, call))
            aliases.append((decl["mangledName"], shim))
            if takes_no_argument(decl):
                shim = "tevrtp_msvc_closure_%d" % len(shims)
                shims.append('extern "C" %svoid %s(%s* self) {\n'
                             '  ::new (static_cast<void*>(self)) %s();\n}\n' % (cc, shim, cls, cls))
                aliases.append((closure_name(cls, decl["mangledName"]), shim))
        elif decl["kind"] == "CXXDestructorDecl":
            aliases.append((msvc_destructor_name(cls, decl, arch), gnu_name))
        else:
            aliases.append((decl["mangledName"], gnu_name))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--clang", required=True)
    ap.add_argument("--arch", choices=sorted(ARCHES), default="i686")
    ap.add_argument("--def", dest="def_out", required=True)
    ap.add_argument("--shims", required=True)
    ap.add_argument("--include", action="append", default=[])
    ap.add_argument("--gnu-include", action="append", default=[])
    ap.add_argument("headers", nargs="+")
    a = ap.parse_args()

    msvc_ast = ast_of(a.clang, a.arch + "-pc-windows-msvc", a.headers, a.include, ["-ffreestanding", "-nostdlibinc"])
    gnu_extra = ["-nostdinc++", "-nostdlibinc"] + ["-isystem" + d for d in a.gnu_include]
    gnu_ast = ast_of(a.clang, a.arch + "-w64-mingw32", a.headers, a.include, gnu_extra)
    msvc_classes = exported_classes(msvc_ast, {})
    gnu_classes = exported_classes(gnu_ast, {})

    aliases, shims, missing = [], [], []
    for cls in sorted(msvc_classes):
        pair_class(cls, members(msvc_classes[cls]), members(gnu_classes.get(cls, [])), a.arch,
                   aliases, shims, missing)
    if missing or not aliases:
        for m in missing:
            print("msvc_aliases: no MSVC alias for %s" % m, file=sys.stderr)
        if not aliases:
            print("msvc_aliases: no exported class found in the headers", file=sys.stderr)
        return 1

    with open(a.def_out, "w") as f:
        f.write("; Generated by cmake/msvc_aliases.py: MSVC names of the exported members.\nEXPORTS\n")
        for msvc_name, target in aliases:
            f.write("  %s = %s\n" % (msvc_name, target))
    with open(a.shims, "w") as f:
        f.write("// Generated by cmake/msvc_aliases.py: constructors as MSVC callers expect them,\n"
                "// returning the object's address.\n#include <new>\n\n")
        for h in a.headers:
            f.write('#include "%s"\n' % os.path.abspath(h))
        f.write("\n" + "\n".join(shims))
    print("msvc_aliases: %d MSVC names for %s (%d constructor shims and closures) for %s"
          % (len(aliases), a.arch, len(shims), ", ".join(sorted(msvc_classes))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
