// String-keyed tables of states: entries made, looked up, changed, removed and walked, as a level
// script keeps the state of each of its switches, doors and monsters by name.
var check = 0;
for (round in 0...30) {
  var states = ['none' => null];
  states.remove('none');
  for (i in 0...2000) states.set('door' + i, { open : i % 3 == 0, hits : 0, key : 'door' + i });
  for (i in 0...20000) {
    var name = 'door' + ((i * 7 + round) % 2500);
    if (states.exists(name)) {
      var s = states.get(name);
      s.hits++;
      if (s.hits % 4 == 0) s.open = !s.open;
    } else {
      check = (check + 1) % 1000003;
    }
  }
  for (i in 0...1000) {
    var name = 'door' + ((i * 13) % 2000);
    var s = states[name];
    if (s != null && !s.open) states.remove(name);
  }
  var open = 0;
  var hits = 0;
  for (k in states.keys()) {
    var s = states[k];
    if (s.open) open++;
    hits += s.hits;
  }
  check = (check * 31 + open * 1000 + hits) % 1000003;
}
check;
