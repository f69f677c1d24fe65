// Shows one JSON view of the debug web server as a collapsible tree: one
// branch per list, one per record, each record's fields in a small table.
// The page's own query string (type and the view's parameters) is handed to
// getInfo unchanged; a page may set DEFAULT_INFO_TYPE for a missing type.
"use strict";

(function () {
  var LINK_PREFIX = "__link__";
  var NAME_MARK = "__name__";
  // Past this many records a list starts closed, so big views stay quick to read.
  var OPEN_LIST_LIMIT = 100;

  function currentParameters() {
    var parameters = new URLSearchParams(window.location.search);
    if (!parameters.get("type") && typeof DEFAULT_INFO_TYPE === "string") {
      parameters.set("type", DEFAULT_INFO_TYPE);
    }
    return parameters;
  }

  // A link value is "__link__" target "__name__" label; anything else is text.
  function valueNode(value) {
    if (value.indexOf(LINK_PREFIX) === 0) {
      var rest = value.substring(LINK_PREFIX.length);
      var mark = rest.indexOf(NAME_MARK);
      if (mark >= 0) {
        var target = rest.substring(0, mark);
        var link = document.createElement("a");
        link.textContent = rest.substring(mark + NAME_MARK.length);
        // Only addresses within the page set: no scheme, so no script links.
        if (!/^[a-z][a-z0-9+.-]*:/i.test(target) && target.indexOf("//") !== 0) {
          link.href = target;
        }
        return link;
      }
    }
    return document.createTextNode(value);
  }

  function plainText(value) {
    if (value.indexOf(LINK_PREFIX) === 0 && value.indexOf(NAME_MARK) >= 0) {
      return value.substring(value.indexOf(NAME_MARK) + NAME_MARK.length);
    }
    return value;
  }

  // The one-line summary of a record: its values, the running number aside.
  function recordSummary(index, record) {
    var parts = [];
    Object.keys(record).forEach(function (field) {
      if (field !== "00_" && record[field] !== "") {
        parts.push(plainText(record[field]));
      }
    });
    var text = "#" + index + "  " + parts.slice(0, 4).join(" | ");
    if (parts.length > 4) {
      text += " | ...";
    }
    return text;
  }

  function recordNode(index, record) {
    var node = document.createElement("details");
    node.className = "record";
    var summary = document.createElement("summary");
    summary.textContent = recordSummary(index, record);
    node.appendChild(summary);
    var table = document.createElement("table");
    table.className = "record";
    Object.keys(record).forEach(function (field) {
      var row = table.insertRow();
      var name = row.insertCell();
      name.className = "field";
      name.textContent = field;
      var value = row.insertCell();
      value.className = "value";
      value.appendChild(valueNode(String(record[field])));
    });
    node.appendChild(table);
    return node;
  }

  function listNode(name, records) {
    var node = document.createElement("details");
    node.className = "list";
    node.open = records.length <= OPEN_LIST_LIMIT;
    var summary = document.createElement("summary");
    summary.appendChild(document.createTextNode(name + " "));
    var count = document.createElement("span");
    count.className = "count";
    count.textContent = "(" + records.length + ")";
    summary.appendChild(count);
    node.appendChild(summary);
    records.forEach(function (record, index) {
      var child = recordNode(index, record);
      // Label-value rows read best open; long lists start with closed records.
      child.open = records.length <= 40;
      node.appendChild(child);
    });
    return node;
  }

  function showParameters(parameters) {
    var form = document.getElementById("parameters");
    parameters.forEach(function (value, name) {
      var label = document.createElement("label");
      label.textContent = name + " ";
      var input = document.createElement("input");
      input.name = name;
      input.value = value;
      label.appendChild(input);
      form.appendChild(label);
    });
    var button = document.createElement("button");
    button.type = "submit";
    button.textContent = "Show";
    form.appendChild(button);
  }

  function showTree(text) {
    var status = document.getElementById("status");
    var tree = document.getElementById("tree");
    if (text === "") {
      status.textContent = "No data (unknown view or bad parameters).";
      return;
    }
    var data;
    try {
      data = JSON.parse(text);
    } catch (error) {
      // Values are not escaped beyond line feeds, so a quote in a value
      // leaves text that is no JSON: show it as it came.
      status.textContent = "The answer is not valid JSON; shown as text.";
      var raw = document.createElement("pre");
      raw.className = "raw";
      raw.textContent = text;
      tree.appendChild(raw);
      return;
    }
    var lists = Object.keys(data);
    status.textContent = lists.length === 0 ? "Empty view." : "";
    lists.forEach(function (name) {
      tree.appendChild(listNode(name, data[name]));
    });
  }

  var parameters = currentParameters();
  document.title = "Quillmarsh: " + (parameters.get("type") || "view");
  showParameters(parameters);
  fetch("getInfo?" + parameters.toString())
    .then(function (response) { return response.text(); })
    .then(showTree)
    .catch(function (error) {
      document.getElementById("status").textContent = "Request failed: " + error;
    });
})();
