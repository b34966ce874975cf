// SporeHollow, present period: the giant mushroom rises in a show of lightning as the hero comes
// in; at its death its energies flow to the magilith.

var summoned = false;

function on_arrive() {
	if( summoned || hasFlag("mushBeaten") )
		return;
	summoned = true;
	boss.onDie = function() {
		setFlag("mushBeaten");
	};
	boss.special("summon");
}
