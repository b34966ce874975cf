// A state machine over string-keyed tables: each state a map from event names to the next
// state's name, and a map of closures run on entering a state, as a level script drives its
// guards, doors and bosses by the events the level sends them.
var states = ['idle' => ['see' => 'chase', 'hit' => 'hurt', 'tick' => 'idle']];
states.set('chase', ['lose' => 'idle', 'reach' => 'attack', 'hit' => 'hurt', 'tick' => 'chase']);
states.set('attack', ['done' => 'chase', 'hit' => 'hurt', 'tick' => 'attack']);
states.set('hurt', ['tick' => 'idle', 'hit' => 'hurt', 'die' => 'dead']);
states.set('dead', ['tick' => 'dead']);
var events = ['see', 'hit', 'tick', 'lose', 'reach', 'done', 'die', 'tick'];
var actors = [];
for (i in 0...100) actors.push({ state : 'idle', hp : 20 + i % 7, seen : 0, hits : 0, attacks : 0 });
var enter = ['idle' => function(a) { a.seen = 0; }];
enter.set('chase', function(a) { a.seen++; });
enter.set('attack', function(a) { a.attacks++; });
enter.set('hurt', function(a) { a.hp -= 1; a.hits++; });
enter.set('dead', function(a) { a.hp = 0; });
var moves = 0;
for (frame in 0...8000) {
  for (i in 0...actors.length) {
    var a = actors[i];
    var ev = events[(frame * 3 + i * 5) % 8];
    if (ev == 'die' && a.hp > 10) ev = 'tick';
    var next = states.get(a.state).get(ev);
    if (next != null) {
      if (next != a.state) moves++;
      a.state = next;
      enter.get(next)(a);
    }
    if (a.state == 'dead' && (frame + i) % 50 == 0) {
      a.state = 'idle';
      a.hp = 20 + i % 7;
    }
  }
}
var hp = 0;
var hits = 0;
for (a in actors) {
  hp += a.hp;
  hits += a.hits + a.attacks + a.seen;
}
moves + ' ' + hp + ' ' + hits;
