#!/usr/bin/env python3
"""Joins XML fragments into the one file the game reads.

  merge_xml.py OUT FRAGMENT...      writes the joined document (UTF-8 with its byte-order mark)
  merge_xml.py --which KEY FRAGMENT...
                                    names the fragment that sets KEY, a path such as
                                    "root/main_menu/adventure/@position" or "root/app/title"

Joining rules: the document elements must agree; elements are joined by path, where an element
is known among its siblings by its name plus its "id", "name" or "path" attribute when it has
one (so resource groups of the same id become one group). An attribute or a text that two
fragments both set is an error naming both. A name repeated among the siblings of one fragment
is a list: it is kept as it stands, and another fragment may not add to it. Resource manifests
have their "SetDefaults" applied per fragment, so one fragment's defaults never reach another's
entries.
"""
import sys
import xml.etree.ElementTree as ET

KEY_ATTRIBUTES = ("id", "name", "path")


class MergeError(Exception):
    pass


def key_attribute(element):
    for attribute in KEY_ATTRIBUTES:
        if attribute in element.attrib:
            return attribute
    return None


def element_key(element):
    attribute = key_attribute(element)
    if attribute is None:
        return element.tag
    return "%s[@%s='%s']" % (element.tag, attribute, element.attrib[attribute])


def has_text(text):
    return text is not None and text.strip() != ""


class Node:
    """One element of the joined tree, remembering which fragment set each of its parts."""

    def __init__(self, tag, owner):
        self.tag = tag
        self.owner = owner  # the fragment that brought the element in
        self.attrib = {}  # name -> (value, fragment)
        self.text = None  # (text, fragment)
        self.children = []
        self.list_keys = {}  # key -> fragment that holds a repeated key

    def child(self, key):
        for child in self.children:
            if child.key == key:
                return child
        return None


def build_node(element, fragment, key):
    node = Node(element.tag, fragment)
    node.key = key
    for name, value in element.attrib.items():
        node.attrib[name] = (value, fragment)
    if has_text(element.text):
        node.text = (element.text, fragment)
    merge_children(node, element, fragment, "")
    return node


def merge_children(node, element, fragment, path):
    counts = {}
    for child in element:
        key = element_key(child)
        counts[key] = counts.get(key, 0) + 1
    for child in element:
        key = element_key(child)
        child_path = path + "/" + key
        if counts[key] > 1 or key in node.list_keys:
            holder = node.list_keys.get(key)
            if holder is not None and holder != fragment:
                raise MergeError("%s and %s both define the repeated element %s" % (holder, fragment, child_path))
            existing = node.child(key)
            if existing is not None and existing.owner != fragment:
                raise MergeError("%s and %s both define the repeated element %s" % (existing.owner, fragment, child_path))
            node.list_keys[key] = fragment
            node.children.append(build_node(child, fragment, key))
            continue
        existing = node.child(key)
        if existing is None:
            node.children.append(build_node(child, fragment, key))
        else:
            merge_into(existing, child, fragment, child_path)


def merge_into(node, element, fragment, path):
    # The attribute that names the element is what joined the two, not a second setting.
    naming = key_attribute(element)
    for name, value in element.attrib.items():
        if name == naming:
            continue
        if name in node.attrib:
            raise MergeError("%s and %s both set %s/@%s" % (node.attrib[name][1], fragment, path, name))
        node.attrib[name] = (value, fragment)
    if has_text(element.text):
        if node.text is not None:
            raise MergeError("%s and %s both set the text of %s" % (node.text[1], fragment, path))
        node.text = (element.text, fragment)
    merge_children(node, element, fragment, path)


def apply_resource_defaults(root):
    """Gives every entry of a resource manifest the path and id its SetDefaults would have."""
    default_path = ""
    default_prefix = ""
    for group in root:
        for entry in list(group):
            if entry.tag == "SetDefaults":
                if "path" in entry.attrib:
                    default_path = entry.attrib["path"].rstrip("/\\") + "/"
                if "idprefix" in entry.attrib:
                    default_prefix = entry.attrib["idprefix"].rstrip("/\\")
                group.remove(entry)
                continue
            path = entry.attrib.get("path", "")
            if path and not path.startswith("!"):
                entry.attrib["path"] = default_path + path
            if "id" in entry.attrib:
                entry.attrib["id"] = default_prefix + entry.attrib["id"]
            elif default_prefix:
                name = entry.attrib["path"].replace("\\", "/").rsplit("/", 1)[-1].rsplit(".", 1)[0]
                entry.attrib["id"] = default_prefix + name


def parse_fragment(path):
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError as error:
        raise MergeError("%s: %s" % (path, error))
    if root.tag == "ResourceManifest":
        apply_resource_defaults(root)
    return root


def merge(fragments):
    if not fragments:
        raise MergeError("no fragments to join")
    joined = None
    for fragment in fragments:
        root = parse_fragment(fragment)
        if joined is None:
            joined = build_node(root, fragment, root.tag)
        elif root.tag != joined.tag:
            raise MergeError("%s has the document element <%s>, %s has <%s>" % (joined.owner, joined.tag, fragment, root.tag))
        else:
            merge_into(joined, root, fragment, root.tag)
    return joined


def escape(text, quote):
    text = text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
    if quote:
        text = text.replace('"', "&quot;").replace("\n", "&#10;").replace("\t", "&#9;")
    return text


def write_node(node, out, depth):
    indent = "  " * depth
    attributes = "".join(' %s="%s"' % (name, escape(value, True)) for name, (value, _) in node.attrib.items())
    if not node.children and node.text is None:
        out.append("%s<%s%s/>\n" % (indent, node.tag, attributes))
        return
    if not node.children:
        out.append("%s<%s%s>%s</%s>\n" % (indent, node.tag, attributes, escape(node.text[0].strip(), False), node.tag))
        return
    out.append("%s<%s%s>\n" % (indent, node.tag, attributes))
    if node.text is not None:
        out.append("%s  %s\n" % (indent, escape(node.text[0].strip(), False)))
    for child in node.children:
        write_node(child, out, depth + 1)
    out.append("%s</%s>\n" % (indent, node.tag))


def render(node):
    out = ['<?xml version="1.0" encoding="utf-8"?>\n']
    write_node(node, out, 0)
    return "\ufeff" + "".join(out)


def find_key(node, parts, fragment_path):
    """The fragment that set the attribute or text a path names, or None."""
    if not parts:
        return node.text[1] if node.text else None
    head = parts[0]
    if head.startswith("@"):
        found = node.attrib.get(head[1:])
        return found[1] if found and len(parts) == 1 else None
    for child in node.children:
        if child.tag == head or child.key == head:
            answer = find_key(child, parts[1:], fragment_path)
            if answer:
                return answer
    return None


def main(argv):
    try:
        if len(argv) >= 3 and argv[1] == "--which":
            key = argv[2].strip("/")
            joined = merge(argv[3:])
            parts = key.split("/")
            if parts[0] != joined.tag:
                print("no fragment sets %s" % argv[2], file=sys.stderr)
                return 1
            found = find_key(joined, parts[1:], "")
            if not found:
                print("no fragment sets %s" % argv[2], file=sys.stderr)
                return 1
            print(found)
            return 0
        if len(argv) < 3:
            print(__doc__, file=sys.stderr)
            return 2
        text = render(merge(argv[2:]))
        with open(argv[1], "w", encoding="utf-8", newline="\n") as out:
            out.write(text)
        return 0
    except MergeError as error:
        print("merge_xml: %s" % error, file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
