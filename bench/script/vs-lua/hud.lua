-- The texts of a HUD formatted each frame: padded counters, numbers with thousands separators,
-- percentages and lines joined from parts.
local function pad(s, width, c)
  while #s < width do s = c .. s end
  return s
end
local function thousands(n)
  local digits = tostring(n)
  local out = {}
  local count = 0
  for i = #digits, 1, -1 do
    if count > 0 and count % 3 == 0 then out[#out + 1] = ',' end
    out[#out + 1] = digits:sub(i, i)
    count = count + 1
  end
  return string.reverse(table.concat(out))
end
local function percent(part, whole)
  return math.floor(part * 100 / whole + 0.5) .. '%'
end
local hero = { name = 'Hero', hp = 120, maxHp = 250, gold = 0, score = 0, time = 0 }
local total = 0
for frame = 0, 59999 do
  hero.gold = hero.gold + 37
  hero.score = hero.score + frame * 13
  hero.hp = 20 + frame % 230
  local seconds = frame // 60
  local clock = pad(tostring(seconds // 60), 2, '0') .. ':' .. pad(tostring(seconds % 60), 2, '0')
  local parts = { hero.name, 'HP ' .. hero.hp .. '/' .. hero.maxHp, percent(hero.hp, hero.maxHp),
                  'Gold ' .. thousands(hero.gold), 'Score ' .. pad(thousands(hero.score), 12, ' '), clock }
  local line = table.concat(parts, ' | ')
  total = total + #line
end
print(total)
