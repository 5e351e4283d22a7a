"""Prints a file's optional content properties as qpdf reads them, groups
named by their "Name": one line per entry of "OCProperties" "D" (and of each
"Configs" entry), nested "Order" arrays in brackets, and whether
"OCProperties" is held by reference (with its object number)."""
import json
import subprocess
import sys

j = json.loads(subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", sys.argv[1]],
                              capture_output=True, check=True).stdout)["qpdf"]
objs = j[1]
trailer = objs["trailer"]["value"]


def get(v):
    if isinstance(v, str) and v.endswith(" R"):
        return objs["obj:" + v]["value"]
    return v


def name(ref):
    g = get(ref)
    n = g.get("/Name", "?") if isinstance(g, dict) else "?"
    return n[2:] if n.startswith("u:") else n


def items(v):
    out = []
    for x in get(v):
        x2 = get(x)
        if isinstance(x2, list):
            out.append("[" + " ".join(items(x)) + "]")
        elif isinstance(x, str) and x.startswith("u:"):
            out.append(x[2:])
        else:
            out.append(name(x))
    return out


root = get(trailer["/Root"])
ocp_ref = root.get("/OCProperties")
if ocp_ref is None:
    print("none")
    sys.exit(0)
print("indirect", ocp_ref if isinstance(ocp_ref, str) else "no")
ocp = get(ocp_ref)
print("OCGs", " ".join(items(ocp.get("/OCGs", []))))
configs = [("D", ocp.get("/D"))] + [("C", c) for c in get(ocp.get("/Configs", []))]
for label, c in configs:
    c = get(c)
    if c is None:
        continue
    print(label, "BaseState", c.get("/BaseState", "-"))
    for key in ("/ON", "/OFF", "/Order"):
        if key in c:
            print(label, key[1:], " ".join(items(c[key])))
