(function () {
  'use strict';
  var box = document.getElementById('filter-box');
  var input = document.getElementById('filter');
  var shown = document.getElementById('shown');
  var rows = document.querySelectorAll('#bitmaps tbody tr');
  // A word names a row by its id, its type's number or extension, or its
  // state; a row shows when every word names it.
  function names(row, word) {
    return row.dataset.id === word || row.dataset.state === word ||
        row.dataset.type.split(' ').indexOf(word) >= 0;
  }
  function apply() {
    var words = input.value.toLowerCase().split(/\s+/).filter(Boolean);
    var count = 0;
    rows.forEach(function (row) {
      row.hidden = !words.every(function (word) { return names(row, word); });
      count += row.hidden ? 0 : 1;
    });
    shown.textContent = count + ' of ' + rows.length + ' shown';
  }
  input.addEventListener('input', apply);
  box.hidden = false;
  apply();
})();
