// VikingVillage, past period: the tournament. The level flag "tournaStart" is the number of
// champions beaten; each champion fights only when his turn has come, and a win pays gold.

function champion(who, n) {
	var beaten = getFlag("tournaStart");
	if( beaten == null )
		beaten = 0;
	if( beaten > n ) {
		who.talk("You beat me fair and square.");
		return;
	}
	if( beaten < n ) {
		who.talk("Beat the others first.");
		return;
	}
	if( !ask("Fight me at the gem board?") ) {
		who.talk("Come back when you are ready.");
		return;
	}
	if( who.quest(n) ) {
		setFlag("tournaStart", n + 1);
		global.gold = global.gold + 20 * (n + 1);
		who.talk("You won! Take this gold.");
	} else
		who.talk("Ha! Try again.");
}

function act_viking0() { champion(this, 0); }
function act_viking1() { champion(this, 1); }
function act_viking2() { champion(this, 2); }
function act_viking3() { champion(this, 3); }
function act_viking4() { champion(this, 4); }
function act_viking5() { champion(this, 5); }
function act_viking6() { champion(this, 6); }
function act_viking7() { champion(this, 7); }
function act_viking8() { champion(this, 8); }
function act_boss() { champion(this, 9); }
