-- A state machine over string-keyed tables: each state a map from event names to the next
-- state's name, and a map of closures run on entering a state, as a level script drives its
-- guards, doors and bosses by the events the level sends them.
local states = { idle = { see = 'chase', hit = 'hurt', tick = 'idle' } }
states['chase'] = { lose = 'idle', reach = 'attack', hit = 'hurt', tick = 'chase' }
states['attack'] = { done = 'chase', hit = 'hurt', tick = 'attack' }
states['hurt'] = { tick = 'idle', hit = 'hurt', die = 'dead' }
states['dead'] = { tick = 'dead' }
local events = { 'see', 'hit', 'tick', 'lose', 'reach', 'done', 'die', 'tick' }
local actors = {}
for i = 0, 99 do actors[#actors + 1] = { state = 'idle', hp = 20 + i % 7, seen = 0, hits = 0, attacks = 0 } end
local enter = { idle = function(a) a.seen = 0 end }
enter['chase'] = function(a) a.seen = a.seen + 1 end
enter['attack'] = function(a) a.attacks = a.attacks + 1 end
enter['hurt'] = function(a) a.hp = a.hp - 1; a.hits = a.hits + 1 end
enter['dead'] = function(a) a.hp = 0 end
local moves = 0
for frame = 0, 7999 do
  for i = 0, #actors - 1 do
    local a = actors[i + 1]
    local ev = events[(frame * 3 + i * 5) % 8 + 1]
    if ev == 'die' and a.hp > 10 then ev = 'tick' end
    local next = states[a.state][ev]
    if next ~= nil then
      if next ~= a.state then moves = moves + 1 end
      a.state = next
      enter[next](a)
    end
    if a.state == 'dead' and (frame + i) % 50 == 0 then
      a.state = 'idle'
      a.hp = 20 + i % 7
    end
  end
end
local hp, hits = 0, 0
for _, a in ipairs(actors) do
  hp = hp + a.hp
  hits = hits + a.hits + a.attacks + a.seen
end
print(moves .. ' ' .. hp .. ' ' .. hits)
